# cmake -DVERSION= -DSETUP= -DZIP= -DDOWNLOAD_URL= -DHOMEPAGE= -DOUT= -P Manifests.cmake: the
# manifests of the package stores (winget, Scoop) for the setup and the zip just built, with
# their version and SHA-256, in OUT/winget and OUT/scoop.
foreach(required VERSION SETUP ZIP DOWNLOAD_URL HOMEPAGE OUT)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "Manifests.cmake needs -D${required}=")
  endif()
endforeach()
file(SHA256 ${SETUP} setup_sha256)
file(SHA256 ${ZIP} zip_sha256)
set(PLACAS_VERSION ${VERSION})
set(PLACAS_DOWNLOAD_URL ${DOWNLOAD_URL})
set(PLACAS_HOMEPAGE ${HOMEPAGE})
# winget writes them in capitals, Scoop in small letters.
string(TOUPPER ${setup_sha256} PLACAS_SETUP_SHA256)
string(TOUPPER ${zip_sha256} PLACAS_ZIP_SHA256)
foreach(manifest placas.placas.yaml placas.placas.installer.yaml placas.placas.locale.es-ES.yaml)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${manifest}.in ${OUT}/winget/${manifest} @ONLY)
endforeach()
set(PLACAS_ZIP_SHA256 ${zip_sha256})
configure_file(${CMAKE_CURRENT_LIST_DIR}/placas.json.in ${OUT}/scoop/placas.json @ONLY)
