# The Windows release: z80recode-VERSION-win64.zip in the build folder, made by
#   cmake --build --preset windows --target package
# The two programs, README.txt, LICENSE.txt and THIRD-PARTY-NOTICES.txt (the texts with
# CR LF line ends, for Notepad), flat at the top of the zip: Explorer's "Extract All"
# already puts them in a folder named after the zip, and opening the zip shows
# z80recode.exe straight away.
#
# The zip is the same bytes from every build of a commit (make_zip.py). CPack's ZIP
# generator is not used: it records the builder's user and group ids and the member
# times in the machine's time zone.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(_z80_zip_files ${CMAKE_BINARY_DIR}/package-windows)
z80_public_address_texts()
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in
               ${_z80_zip_files}/README.txt @ONLY NEWLINE_STYLE CRLF)
# The licence and the notices have no @ signs, so @ONLY copies them as they are, with new
# line ends.
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${_z80_zip_files}/LICENSE.txt @ONLY
               NEWLINE_STYLE CRLF)
# The notices of the runtime libraries linked into both programs; the test below checks
# that every library the linker took code from is named there.
set(_z80_notices ${PROJECT_SOURCE_DIR}/packaging/windows/THIRD-PARTY-NOTICES.txt)
configure_file(${_z80_notices} ${_z80_zip_files}/THIRD-PARTY-NOTICES.txt @ONLY
               NEWLINE_STYLE CRLF)

set(_z80_zip ${CMAKE_BINARY_DIR}/${PROJECT_NAME}-${PROJECT_VERSION}-win64.zip)
# Always run, so that the zip takes the date of the commit being built.
add_custom_target(package
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/make_zip.py ${_z80_zip}
          ${PROJECT_SOURCE_DIR}
          z80recode.exe=$<TARGET_FILE:z80recode>
          z80recode-cli.exe=$<TARGET_FILE:z80recode-cli>
          README.txt=${_z80_zip_files}/README.txt
          LICENSE.txt=${_z80_zip_files}/LICENSE.txt
          THIRD-PARTY-NOTICES.txt=${_z80_zip_files}/THIRD-PARTY-NOTICES.txt
  BYPRODUCTS ${_z80_zip}
  COMMENT "Making ${PROJECT_NAME}-${PROJECT_VERSION}-win64.zip"
  VERBATIM)
add_dependencies(package z80recode z80recode-cli)

if(Z80_BUILD_TESTS)
  # Makes the zip again, in two time zones, and checks what is in it.
  add_test(NAME win32_package_zip
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/win32/package_zip_test.py
                   ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR} ${_z80_zip} ${PROJECT_SOURCE_DIR}/LICENSE
                   ${PROJECT_SOURCE_DIR} $<TARGET_FILE:z80recode> $<TARGET_FILE:z80recode-cli>)
  add_test(NAME win32_third_party_notices
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/packaging/runtime_notices_test.py
                   ${_z80_notices} ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}
                   $<TARGET_PROPERTY:z80recode,Z80_LINK_MAP>
                   $<TARGET_PROPERTY:z80recode-cli,Z80_LINK_MAP>)
  set_tests_properties(win32_package_zip win32_third_party_notices PROPERTIES LABELS packaging)
endif()
