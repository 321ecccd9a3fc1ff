# The Debian package, z80recode_VERSION_ARCH.deb, made by `cpack` (or the `package` target)
# from the install rules. scripts/package.sh makes it reproducible: it sets
# SOURCE_DATE_EPOCH from the commit's date and rebuilds the archive with sorted members.
if(NOT Z80_BUILD_APP)
  return()
endif()
add_subdirectory(packaging/linux)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME z80recode)
set(CPACK_PACKAGE_VENDOR "The z80recode authors")
set(CPACK_PACKAGE_CONTACT "The z80recode authors <maintainers@z80recode.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Stripped as dh_strip would (CPACK_STRIP_FILES leaves sections lintian asks to drop).
set(CPACK_Z80_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/linux/strip.cmake)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn tokenised Z80 assembler sources into plain text")
set(CPACK_PACKAGE_DESCRIPTION
    "z80recode decodes the tokenised Z80 assembler source files that old 8-bit
machines and their emulators keep into plain text, every token byte spelled
out as the mnemonic, register, condition or directive it stands for.

The package holds a small Qt window that shows the listing of a file dropped
on it, and can save it beside the file, and the batch converter z80recode-cli
for scripts.")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends is what dpkg-shlibdeps finds the programs load, and no more: Qt's X11 platform
# plugin, which Qt loads at run time, is in libqt6gui6 with the library itself.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Wayland platform plugin is a package of its own; without it Qt opens the window
# through XWayland on a Wayland desktop.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hicolor-icon-theme, qt6-wayland")
if(NOT Z80_HOMEPAGE_URL STREQUAL "")
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${Z80_HOMEPAGE_URL}")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
