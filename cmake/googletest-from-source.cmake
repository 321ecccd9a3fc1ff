# Answers find_package(GTest) in the cross builds by building GoogleTest from the sources
# that Debian's googletest package puts in /usr/src (nothing is downloaded).
set(Z80_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the cross build")

macro(z80_provide_googletest method name)
  if("${name}" STREQUAL "GTest" AND NOT TARGET gtest)
    if(NOT EXISTS ${Z80_GOOGLETEST_SOURCE}/CMakeLists.txt)
      message(FATAL_ERROR "GoogleTest sources not found in ${Z80_GOOGLETEST_SOURCE}: "
                          "install Debian's googletest package (scripts/install-deps.sh)")
    endif()
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    if(EMSCRIPTEN)
      # A WebAssembly module without threads: GoogleTest must not use any.
      set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
    endif()
    add_subdirectory(${Z80_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    set(GTest_FOUND TRUE)
    set(GTEST_FOUND TRUE)
  elseif("${name}" STREQUAL "GTest")
    set(GTest_FOUND TRUE)
  else()
    find_package(${name} ${ARGN} BYPASS_PROVIDER)
  endif()
endmacro()

cmake_language(SET_DEPENDENCY_PROVIDER z80_provide_googletest SUPPORTED_METHODS FIND_PACKAGE)
