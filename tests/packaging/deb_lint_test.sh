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

# Computed by dpkg-shlibdeps from the programs, and the Qt display plugins it cannot see.
depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
for want in libqt6widgets6 libstdc++6 libc6 qt6-qpa-plugins; do
  check "Depends on $want" grep -qxF "$want" <<< "$depends"
done
check "no -dev package in Depends" same "$(grep -e '-dev$' <<< "$depends")" ""

tags=$(lintian --pedantic --info "$deb" 2>&1 | grep -v 'running with root privileges')
check "lintian: no errors or warnings" same "$(grep -E '^[EW]: ' <<< "$tags")" ""
[ -z "$tags" ] || printf 'lintian notes:\n%s\n' "$tags"

finish deb_lint
