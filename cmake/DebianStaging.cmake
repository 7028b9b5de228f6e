# Run by cpack on the staged files before they are packed: the manual page and the change log
# are compressed as Debian keeps them (gzip -9n: no name or time stamp, so a rebuild is the same),
# the program loses its compilers' notes, the folders' modes are set and the package is dated.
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

# The install gives its files their modes, but the folders it makes on the way take cpack's
# umask: they are made 0755 whatever the umask of whoever packs, or 077 would leave
# /usr/share/doc/placas readable by root alone, and two packers' packages would differ.
file(GLOB_RECURSE staged LIST_DIRECTORIES true ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*)
file(CHMOD ${CPACK_TEMPORARY_INSTALL_DIRECTORY} ${staged}
     DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                           WORLD_READ WORLD_EXECUTE)

# Two builds of one source make the same package, byte for byte: with SOURCE_DATE_EPOCH set in
# cpack's own process before it writes the archives, every member of data.tar, control.tar and
# the .deb itself carries that time, whatever the staged file's, and no gzip header carries the
# time it was written. The members' order (sorted by name) and owners (root) are cpack's own.
# The modes of the .deb's own three members are those cpack's umask gives the files it writes
# (dpkg reads none of them): scripts/package packs under umask 022.
include(${CPACK_PLACAS_SOURCE_DIR}/cmake/SourceDateEpoch.cmake)
placas_source_date_epoch(${CPACK_PLACAS_SOURCE_DIR} epoch)
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
