# A linker map beside each shipped program: it lists every object and archive member the
# program was made of, so that a test can check the licence notices name every runtime
# library linked in. The map is not shipped and changes nothing in the program.
include_guard(GLOBAL)

#   z80_link_map(TARGET)   the map's path is the target's Z80_LINK_MAP property
function(z80_link_map target)
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  target_link_options(${target} PRIVATE LINKER:-Map=${map})
  set_target_properties(${target} PROPERTIES Z80_LINK_MAP ${map})
endfunction()
