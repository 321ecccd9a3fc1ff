# Read by ctest after the test programs of tests/ have been discovered.
set_tests_properties(${decode_tests_TESTS} ${app_tests_TESTS} cli_end_to_end
                     PROPERTIES FIXTURES_REQUIRED wine)
