# Run by CPack on the staged files before it packs them: strips the programs as Debian's
# dh_strip does, also dropping the compilers' .comment and .note sections.
# Each package's files are staged in a folder of its own.
file(GLOB programs ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*
                   ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/usr/bin/*)
foreach(program IN LISTS programs)
  execute_process(COMMAND ${CPACK_Z80_STRIP} --strip-unneeded --remove-section=.comment
                          --remove-section=.note ${program}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
