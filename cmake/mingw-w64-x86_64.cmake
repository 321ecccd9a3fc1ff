# Cross build for 64-bit Windows with Debian's MinGW-w64. The -posix compilers carry the
# threads that GoogleTest needs. Programs built here run through Wine (wine-run.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_z80_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_z80_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_z80_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${_z80_triplet}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_z80_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every Windows program of the build (tests, test discovery, the batch converter) runs
# through Wine, in a private prefix under the build folder.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)

# There is no GoogleTest built for Windows on this system: find_package(GTest) builds
# Debian's sources with this toolchain instead.
set(CMAKE_PROJECT_TOP_LEVEL_INCLUDES ${CMAKE_CURRENT_LIST_DIR}/googletest-from-source.cmake)
