# Read by ctest after the test programs of tests/ have been discovered.
# (Only those: this is read before the tests added by name, which the folder gives the
# fixture itself.) Wine's own errors stay on standard error, shown when a test fails: a
# program that Wine could not start prints nothing else.
set_tests_properties(${decode_tests_TESTS} ${files_tests_TESTS} ${app_tests_TESTS}
                     ${cli_tests_TESTS} PROPERTIES FIXTURES_REQUIRED wine
                     ENVIRONMENT "WINEDEBUG=-all,err+all")
