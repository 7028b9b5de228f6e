# cmake -DSTAGE=<folder> -P WindowsTexts.cmake: copies the licences into the Windows folder as
# .txt files with CR LF line ends, which every Windows editor shows as written. (The guide goes
# as guia.html, which a browser shows with its accents.)
set(targets LICENSE.txt FONT-LICENSE.txt)
get_filename_component(root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(paths ${root}/LICENSE ${root}/FONT-LICENSE.txt)
foreach(source target IN ZIP_LISTS paths targets)
  file(READ ${source} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${STAGE}/${target} "${text}")
endforeach()
