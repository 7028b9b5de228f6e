# The user's guide as one HTML page (tools/guidehtml.py, with Debian's python3-markdown), made
# at build time for the Debian package, the Windows setup and the page. The Python found must
# be the one python3-markdown is installed for: Debian's own, before any other on the PATH.
set(PLACAS_GUIDE_HTML ${CMAKE_BINARY_DIR}/guia.html)
find_program(PLACAS_GUIDE_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT PLACAS_GUIDE_PYTHON)
  find_program(PLACAS_GUIDE_PYTHON python3 NO_CMAKE_FIND_ROOT_PATH)
endif()
set(PLACAS_GUIDE_HTML_FOUND OFF)
if(PLACAS_GUIDE_PYTHON)
  execute_process(COMMAND ${PLACAS_GUIDE_PYTHON} -c "import markdown"
                  RESULT_VARIABLE no_markdown OUTPUT_QUIET ERROR_QUIET)
  if(no_markdown EQUAL 0)
    set(PLACAS_GUIDE_HTML_FOUND ON)
  endif()
endif()
if(PLACAS_GUIDE_HTML_FOUND)
  add_custom_command(
    OUTPUT ${PLACAS_GUIDE_HTML}
    COMMAND ${PLACAS_GUIDE_PYTHON} ${CMAKE_SOURCE_DIR}/tools/guidehtml.py
            ${CMAKE_SOURCE_DIR}/docs/guia.md ${PLACAS_GUIDE_HTML}
    DEPENDS ${CMAKE_SOURCE_DIR}/docs/guia.md ${CMAKE_SOURCE_DIR}/tools/guidehtml.py
    COMMENT "Writing the user's guide as guia.html")
  add_custom_target(placas_guide_html ALL DEPENDS ${PLACAS_GUIDE_HTML})
else()
  message(WARNING "python3-markdown not found (scripts/setup installs it): no guia.html")
endif()
