# Installing and packaging. `cmake --install build --prefix P` puts the program, its desktop
# entry, AppStream metadata, manual page and documents under P; `cpack -G DEB` in the build
# folder makes the Debian package of the same files, its dependencies read from the binary.

include(GNUInstallDirs)

set(PLACAS_DIST_DIR ${CMAKE_BINARY_DIR}/dist)
configure_file(${CMAKE_SOURCE_DIR}/data/org.placas.placas.metainfo.xml
               ${PLACAS_DIST_DIR}/org.placas.placas.metainfo.xml @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/data/placas.1 ${PLACAS_DIST_DIR}/placas.1 @ONLY)

# The machine-readable copyright file Debian asks for, made from the two licence texts.
function(placas_indented_licence source result)
  file(READ ${source} text)
  string(REGEX REPLACE "\n+$" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(indented "")
  foreach(line IN LISTS lines)
    if(line STREQUAL "")
      string(APPEND indented " .\n")
    else()
      string(APPEND indented " ${line}\n")
    endif()
  endforeach()
  set(${result} "${indented}" PARENT_SCOPE)
endfunction()
placas_indented_licence(${CMAKE_SOURCE_DIR}/LICENSE PLACAS_MIT_TEXT)
placas_indented_licence(${CMAKE_SOURCE_DIR}/FONT-LICENSE.txt PLACAS_OFL_TEXT)
configure_file(${CMAKE_SOURCE_DIR}/data/copyright.in ${PLACAS_DIST_DIR}/copyright @ONLY)

install(TARGETS placas RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/data/placas.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PLACAS_DIST_DIR}/org.placas.placas.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PLACAS_DIST_DIR}/placas.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The Spanish manual page, which man -L es finds.
configure_file(${CMAKE_SOURCE_DIR}/data/placas.es.1 ${PLACAS_DIST_DIR}/placas.es.1 @ONLY)
install(FILES ${PLACAS_DIST_DIR}/placas.es.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/es/man1
        RENAME placas.1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/guia.md
              ${CMAKE_SOURCE_DIR}/docs/usage.md ${CMAKE_SOURCE_DIR}/docs/font.md
              ${CMAKE_SOURCE_DIR}/docs/proyecto.md ${CMAKE_SOURCE_DIR}/data/ejemplo-proyecto.toml
              ${CMAKE_SOURCE_DIR}/data/changelog
              ${PLACAS_DIST_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The guide's page, registered with doc-base, which lists it in the system's documentation.
if(PLACAS_GUIDE_HTML_FOUND)
  install(FILES ${PLACAS_GUIDE_HTML} DESTINATION ${CMAKE_INSTALL_DOCDIR})
  configure_file(${CMAKE_SOURCE_DIR}/data/placas-guia.doc-base ${PLACAS_DIST_DIR}/placas-guia
                 @ONLY)
  install(FILES ${PLACAS_DIST_DIR}/placas-guia DESTINATION ${CMAKE_INSTALL_DATADIR}/doc-base)
endif()
# Both licences are in the copyright file, where Debian looks for them; a copy beside it would
# be a second one (lintian's extra-license-file).

set(CPACK_PACKAGE_NAME placas)
set(CPACK_PACKAGE_VENDOR "placas developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "elastic analysis of a thin simply supported plate")
# The extended description as Debian lays it out: lines of at most 80 characters.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "An interactive, full-screen tool for the elastic analysis of a thin\n"
       "rectangular plate simply supported on its whole contour, by the classical\n"
       "double sine series. It takes up to six load cases, superposes them, shows\n"
       "the results as isometric wire-frame plots and writes a plain-text report.\n"
       "The screen is in Spanish; units are tonnes and metres.")
set(PLACAS_PACKAGE_MAINTAINER "placas developers <placas@example.org>" CACHE STRING
    "Maintainer named in the Debian package")
set(CPACK_PACKAGE_CONTACT "${PLACAS_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PLACAS_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL is loaded when the window opens, not linked, so the binary does not name it: the package
# does. The libraries the binary links come from shlibdeps and are added to this.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Debian keeps manual pages and change logs compressed; `cmake --install` leaves them plain.
# The same script dates the package's files and archives (cmake/SourceDateEpoch.cmake), from
# the source tree it is given here.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/DebianStaging.cmake)
set(CPACK_PLACAS_SOURCE_DIR ${CMAKE_SOURCE_DIR})
set(CPACK_GENERATOR DEB)
include(CPack)

if(BUILD_TESTING)
  foreach(check deb hardening reproducible date dpkg lintian desktop metainfo manual)
    add_test(NAME install.${check}
             COMMAND ${CMAKE_SOURCE_DIR}/tests/package/check-install.sh ${check}
                     ${CMAKE_BINARY_DIR} ${PROJECT_VERSION} ${PLACAS_HARDENED})
    set_tests_properties(install.${check} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600
                         LABELS package)
  endforeach()
  # README's sequence in a build folder of its own: scripts/run's build, then `cmake --install`.
  # The build is the program's whole, on as many jobs as the test takes processors.
  add_test(NAME install.afterRun
           COMMAND ${CMAKE_SOURCE_DIR}/tests/package/check-install.sh run ${CMAKE_BINARY_DIR}
                   ${PROJECT_VERSION} ${PLACAS_HARDENED})
  set_tests_properties(install.afterRun PROPERTIES TIMEOUT 900 LABELS package PROCESSORS 8
                       ENVIRONMENT PLACAS_JOBS=8)
  # cpack first brings the build folder up to date: two at once would build it side by side.
  set_tests_properties(install.deb install.hardening install.dpkg install.lintian
                       PROPERTIES RESOURCE_LOCK placas_build_folder)
  # Two builds of its own, each of four jobs, beside the other tests.
  set_tests_properties(install.reproducible PROPERTIES PROCESSORS 4)
endif()
