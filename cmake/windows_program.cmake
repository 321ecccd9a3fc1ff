# What every Windows program that the project ships gets: version information, from the
# project's version, and no symbols in a release build.
include_guard(GLOBAL)

#   z80_windows_program(TARGET DESCRIPTION)
# DESCRIPTION is the FileDescription, the name that Task Manager shows for the process.
function(z80_windows_program target description)
  set(Z80_VI_DESCRIPTION "${description}")
  set(Z80_VI_INTERNAL_NAME "${target}")
  set(Z80_VI_FILE_NAME "${target}${CMAKE_EXECUTABLE_SUFFIX}")
  string(REPLACE "." "," Z80_VI_NUMBERS "${Z80_VERSION_QUAD}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_info.rc)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/version_info.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # Without its symbols a program to ship is a fraction of the size.
  target_link_options(${target} PRIVATE $<$<CONFIG:Release,MinSizeRel>:-s>)
endfunction()
