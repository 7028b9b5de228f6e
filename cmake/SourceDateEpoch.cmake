# The time the package's files and archives carry, so that two builds of one source make the
# same bytes: SOURCE_DATE_EPOCH when the caller gives it; else the time of the source tree's
# last commit; else, for a tree outside git (an unpacked source archive), the date of the change
# log's newest entry, as Debian's own packaging dates a package. A tree inside someone else's
# repository (unpacked into a home folder kept in git) is outside git for this: that
# repository's commits are not the source's.
function(placas_source_date_epoch source_dir result)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
      message(FATAL_ERROR "SOURCE_DATE_EPOCH is '$ENV{SOURCE_DATE_EPOCH}', not a number of seconds")
    endif()
    set(${result} "$ENV{SOURCE_DATE_EPOCH}" PARENT_SCOPE)
    return()
  endif()

  find_program(PLACAS_GIT git)
  if(PLACAS_GIT)
    execute_process(COMMAND ${PLACAS_GIT} -C ${source_dir} rev-parse --show-toplevel
                    OUTPUT_VARIABLE top RESULT_VARIABLE failed ERROR_QUIET
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    file(REAL_PATH "${source_dir}" source_real)
    if(NOT failed AND NOT top STREQUAL "")
      file(REAL_PATH "${top}" top)
    endif()
    if(NOT failed AND top STREQUAL source_real)
      execute_process(COMMAND ${PLACAS_GIT} -C ${source_dir} log -1 --format=%ct
                      OUTPUT_VARIABLE epoch RESULT_VARIABLE failed ERROR_QUIET
                      OUTPUT_STRIP_TRAILING_WHITESPACE)
      # A repository with no commit yet has no date: the change log gives it.
      if(NOT failed AND epoch MATCHES "^[0-9]+$")
        set(${result} "${epoch}" PARENT_SCOPE)
        return()
      endif()
    endif()
  endif()

  # The newest entry comes first; its trailer line ends with the date in RFC 5322 form.
  set(changelog ${source_dir}/data/changelog)
  if(EXISTS ${changelog})
    file(STRINGS ${changelog} trailers REGEX "^ -- .*>  ")
  endif()
  if(NOT trailers)
    message(FATAL_ERROR "cannot date the package: ${source_dir} is not a git repository and "
                        "${changelog} has no entry")
  endif()
  list(GET trailers 0 newest)
  string(REGEX REPLACE "^ -- .*>  " "" date "${newest}")
  execute_process(COMMAND date -u -d "${date}" +%s OUTPUT_VARIABLE epoch RESULT_VARIABLE failed
                  ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed OR NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "cannot read the date '${date}' of ${changelog}'s newest entry")
  endif()
  set(${result} "${epoch}" PARENT_SCOPE)
endfunction()
