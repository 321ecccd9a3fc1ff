# Read by ctest once the test programs of a folder have been discovered: a case that mounts
# a FUSE share (tests/support/faulty_file_system.h) says so in its name, and needs root or
# the right to mount, which the unit tests do not. Those are labelled root, the others of
# files_tests and app_tests unit; the window's own (gui, from their folder) get root beside.
foreach(program IN ITEMS files_tests app_tests qt_window_tests)
  foreach(test IN LISTS ${program}_TESTS)
    if(test MATCHES "OnFuse")
      set_tests_properties("${test}" PROPERTIES LABELS root)
    elseif(NOT program STREQUAL qt_window_tests)
      set_tests_properties("${test}" PROPERTIES LABELS unit)
    endif()
  endforeach()
endforeach()
