# The Debian packages, z80recode_VERSION_ARCH.deb and z80recode-cli_VERSION_ARCH.deb, made by
# `cpack` (or the `package` target) from the install rules (components app and cli). scripts/package.sh makes it reproducible: it sets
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
# Two packages from one build: z80recode-cli, the converter alone, which needs no Qt and no
# X11 (a headless server, a NAS), and z80recode, the window, which depends on the converter
# of its own version: installing the window gives both programs, as the manual pages and
# the read-me describe them, and the two never come from different releases.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli app)
set(CPACK_DEBIAN_CLI_PACKAGE_NAME z80recode-cli)
set(CPACK_DEBIAN_APP_PACKAGE_NAME z80recode)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_APP_DEPENDS cli)
set(_z80_about
    "z80recode decodes the tokenised Z80 assembler source files that old 8-bit
machines and their emulators keep into plain text, every token byte spelled
out as the mnemonic, register, condition or directive it stands for.")
# The first line is the synopsis.
set(CPACK_DEBIAN_CLI_DESCRIPTION "batch converter of tokenised Z80 assembler sources to text
${_z80_about}

This package holds the batch converter z80recode-cli, for scripts and for
machines without a desktop: it needs neither Qt nor X11. The window that
shows a dropped file's listing is in the package z80recode.")
set(CPACK_DEBIAN_APP_DESCRIPTION "turn tokenised Z80 assembler sources into plain text
${_z80_about}

This package holds a small Qt window that shows the listing of a file dropped
on it, and can save it beside the file. It brings the batch converter
z80recode-cli for scripts with it.")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends is what dpkg-shlibdeps finds the programs load, and no more: Qt's X11 platform
# plugin, which Qt loads at run time, is in libqt6gui6 with the library itself. A cross
# build asks the dpkg that knows the target's libraries (Z80_SHLIBDEPS, set by its
# toolchain file).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(Z80_SHLIBDEPS)
  set(CPACK_Z80_SHLIBDEPS ${Z80_SHLIBDEPS})
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/linux/cpack_project.cmake)
endif()
# The architecture of the programs, not of the machine that packs them.
execute_process(COMMAND dpkg-architecture --host-type ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
                OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
# The Wayland platform plugin is a package of its own; without it Qt opens the window
# through XWayland on a Wayland desktop.
set(CPACK_DEBIAN_APP_PACKAGE_RECOMMENDS "hicolor-icon-theme, qt6-wayland")
if(NOT Z80_HOMEPAGE_URL STREQUAL "")
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${Z80_HOMEPAGE_URL}")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
