#!/usr/bin/env bash
# Packs the Debian packages from the build folder, z80recode (the window) and z80recode-cli
# (the converter alone), and has lintian check them: no errors and no warnings (info notes
# are printed; docs/releasing.md says why each is left).
# usage: deb_lint_test.sh BUILD_DIR [DPKG_SHLIBDEPS]   (a cross build's, cmake/arm64-shlibdeps.sh)
set -u
build=$1 shlibdeps=${2:-dpkg-shlibdeps}
source "$(dirname "$0")/../support/test_lib.sh"

cpack --config "$build/CPackConfig.cmake" -B "$work" > "$work/cpack.log" 2>&1; rc=$?
check "cpack makes the packages" same "$rc" 0 || cat "$work/cpack.log" >&2
shopt -s nullglob
debs=("$work"/*.deb)
check "two packages" same "${#debs[@]}" 2
deb=$(echo "$work"/z80recode_*.deb) cli_deb=$(echo "$work"/z80recode-cli_*.deb)
version=$(dpkg-deb -f "$deb" Version) arch=$(dpkg-deb -f "$deb" Architecture)
check "named z80recode_VERSION_ARCH.deb" same "$(basename "$deb")" "z80recode_${version}_$arch.deb"
check "named z80recode-cli_VERSION_ARCH.deb" \
  same "$(basename "$cli_deb")" "z80recode-cli_${version}_$(dpkg-deb -f "$cli_deb" Architecture).deb"
check "both of one architecture" same "$(dpkg-deb -f "$cli_deb" Architecture)" "$arch"

# Depends is exactly what dpkg-shlibdeps finds the programs load (Qt's X11 plugin comes
# with libqt6gui6), asked here of the programs as packed; the window's also names the
# converter of its own version.
names() { tr ',' '\n' | sed 's/^ *//; s/ .*//' | sort; }
loaded() {  # loaded DEB PACKAGE PROGRAM
  local unpacked=$work/unpacked-$2
  mkdir -p "$unpacked/debian" && dpkg-deb -x "$1" "$unpacked" &&
    printf 'Source: z80recode\n\nPackage: %s\nArchitecture: any\n' "$2" > "$unpacked/debian/control"
  (cd "$unpacked" && "$shlibdeps" -O -e "usr/bin/$3" 2>&1) | sed -n 's/^shlibs:Depends=//p' | names
}
depends=$(dpkg-deb -f "$deb" Depends | names)
loaded=$(loaded "$deb" z80recode z80recode)
check "dpkg-shlibdeps finds Qt Widgets loaded" grep -qx libqt6widgets6 <<< "$loaded"
check "z80recode: Depends is what the window loads, and the converter" \
  same "$depends" "$(printf '%s\nz80recode-cli\n' "$loaded" | sort)"
check "z80recode: the converter of its own version" \
  grep -qF "z80recode-cli (= $version)" <<< "$(dpkg-deb -f "$deb" Depends)"
cli_depends=$(dpkg-deb -f "$cli_deb" Depends | names)
check "z80recode-cli: Depends is what the converter loads" \
  same "$cli_depends" "$(loaded "$cli_deb" z80recode-cli z80recode-cli)"
check "z80recode-cli: only the C and C++ libraries" \
  same "$(grep -vxE 'libc6|libgcc-s1|libstdc\+\+6' <<< "$cli_depends")" ""
check "z80recode-cli: no Recommends" same "$(dpkg-deb -f "$cli_deb" Recommends)" ""
recommends=$(dpkg-deb -f "$deb" Recommends | names)
check "z80recode: Recommends the Wayland platform plugin" grep -qx qt6-wayland <<< "$recommends"
check "the converter, its manual page and the read-me in z80recode-cli" same \
  "$(dpkg-deb -c "$cli_deb" | grep -oE '(bin/z80recode-cli|man1/z80recode-cli\.1\.gz|doc/z80recode-cli/README\.gz)$')" \
  "$(printf 'bin/z80recode-cli\ndoc/z80recode-cli/README.gz\nman1/z80recode-cli.1.gz')"
check "no file in both packages" same \
  "$(comm -12 <(dpkg-deb -c "$deb" | awk '!/^d/ {print $6}' | sort) \
              <(dpkg-deb -c "$cli_deb" | awk '!/^d/ {print $6}' | sort))" ""

tags=$(lintian --pedantic --display-info --display-experimental "$deb" "$cli_deb" 2>&1 |
       grep -v 'running with root privileges')
check "lintian: no errors or warnings" same "$(grep -E '^[EW]: ' <<< "$tags")" ""
[ -z "$tags" ] || printf 'lintian notes:\n%s\n' "$tags"

finish deb_lint
