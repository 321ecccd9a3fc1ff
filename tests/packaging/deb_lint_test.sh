#!/usr/bin/env bash
# Packs the Debian package from the build folder and has lintian check it: no errors and no
# warnings (info notes are printed; README's packaging notes say why each is left).
# usage: deb_lint_test.sh BUILD_DIR
set -u
build=$1
source "$(dirname "$0")/../support/test_lib.sh"

cpack --config "$build/CPackConfig.cmake" -B "$work" > "$work/cpack.log" 2>&1; rc=$?
check "cpack makes the package" same "$rc" 0 || cat "$work/cpack.log" >&2
deb=$(echo "$work"/z80recode_*_amd64.deb)
check "named z80recode_VERSION_amd64.deb" test -f "$deb"

# Depends is exactly what dpkg-shlibdeps finds the programs load (Qt's X11 plugin comes
# with libqt6gui6), asked here of the programs as packed.
names() { tr ',' '\n' | sed 's/^ *//; s/ .*//' | sort; }
depends=$(dpkg-deb -f "$deb" Depends | names)
mkdir -p "$work/unpacked/debian" && dpkg-deb -x "$deb" "$work/unpacked" &&
  printf 'Source: z80recode\n\nPackage: z80recode\nArchitecture: any\n' > "$work/unpacked/debian/control"
loaded=$(cd "$work/unpacked" && dpkg-shlibdeps -O -e usr/bin/z80recode -e usr/bin/z80recode-cli 2>&1 |
         sed -n 's/^shlibs:Depends=//p' | names)
check "dpkg-shlibdeps finds Qt Widgets loaded" grep -qx libqt6widgets6 <<< "$loaded"
check "Depends is what the programs load" same "$depends" "$loaded"
recommends=$(dpkg-deb -f "$deb" Recommends | names)
check "Recommends the Wayland platform plugin" grep -qx qt6-wayland <<< "$recommends"

tags=$(lintian --pedantic --display-info --display-experimental "$deb" 2>&1 | grep -v 'running with root privileges')
check "lintian: no errors or warnings" same "$(grep -E '^[EW]: ' <<< "$tags")" ""
[ -z "$tags" ] || printf 'lintian notes:\n%s\n' "$tags"

finish deb_lint
