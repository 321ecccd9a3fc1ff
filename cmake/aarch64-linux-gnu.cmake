# Cross build for 64-bit ARM (Raspberry Pi OS 64-bit, other arm64 boards running Debian 12)
# with Debian's cross compiler (crossbuild-essential-arm64). The arm64 libraries (Qt,
# GoogleTest...) are those of a Debian 12 root with arm64 as a foreign architecture, made by
# `scripts/install-deps.sh arm64` in build/arm64-root (or $Z80_ARM64_ROOT), so that the
# host's own package architectures stay as they are. Qt's code generators (moc, rcc, uic)
# are the host's. Programs run under qemu-user (arm64-run.sh).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

if(DEFINED ENV{Z80_ARM64_ROOT})
  set(_z80_root $ENV{Z80_ARM64_ROOT})
else()
  get_filename_component(_z80_root ${CMAKE_CURRENT_LIST_DIR}/../build/arm64-root ABSOLUTE)
endif()
if(NOT EXISTS ${_z80_root}/usr/lib/aarch64-linux-gnu/cmake/Qt6)
  message(FATAL_ERROR "no arm64 root with Qt in ${_z80_root}: run scripts/install-deps.sh arm64")
endif()
set(CMAKE_SYSROOT ${_z80_root})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

# Every program of the build (tests, test discovery, the converter) runs through qemu-user;
# the same wrapper is handed to every test that starts a program itself.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/arm64-run.sh)
# What the package's Depends is computed from: the root's dpkg knows its arm64 libraries.
set(Z80_SHLIBDEPS ${CMAKE_CURRENT_LIST_DIR}/arm64-shlibdeps.sh)
