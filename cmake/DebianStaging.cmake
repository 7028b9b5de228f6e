# Run by cpack on the staged files before they are packed: the manual page and the change log
# are compressed as Debian keeps them (gzip -9n: no name or time stamp, so a rebuild is the same).
find_program(GZIP gzip REQUIRED)
file(GLOB_RECURSE plain_files
     ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man1/placas.1
     ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/es/man1/placas.1
     ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/placas/changelog)
foreach(plain IN LISTS plain_files)
  execute_process(COMMAND ${GZIP} -9nf ${plain} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot compress ${plain}")
  endif()
endforeach()

# The compilers' names and versions that the start-up files leave in the program are of no use
# to it (lintian: binary-has-unneeded-section), as Debian's own packaging removes them.
find_program(OBJCOPY objcopy REQUIRED)
file(GLOB_RECURSE programs ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/placas)
foreach(program IN LISTS programs)
  execute_process(COMMAND ${OBJCOPY} --remove-section=.comment ${program} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot remove the .comment section of ${program}")
  endif()
endforeach()
