#!/usr/bin/env bash
# Builds the release packages a second time, in another build folder, later, under another
# time zone, umask and locale, and checks that every shipped file has the same SHA-256 as
# in the first build: the .debs (amd64 and arm64), .zip and page, the .exe files and the
# Linux programs of both architectures.
# usage: reproducible_test.sh FIRST_BUILD_ROOT FIRST_DIST   (as scripts/package.sh made them)
set -u
first=$1 first_dist=$2
source "$(dirname "$0")/../support/test_lib.sh"
top=$(cd "$(dirname "$0")/../.." && pwd)
second=$top/build/package-second-build

rm -rf "$second"
(umask 0002 && TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 \
  "$top/scripts/package.sh" --build-root "$second" --dist "$second/dist") > "$work/second.log" 2>&1
rc=$?
check "second build" same "$rc" 0 || { tail -n 30 "$work/second.log" >&2; finish reproducible; exit; }

sums() {  # sums ROOT DIST: one "sha256  name" line per shipped file
  (cd "$2" && sha256sum z80recode_*_amd64.deb z80recode-cli_*_amd64.deb z80recode_*_arm64.deb \
                        z80recode-cli_*_arm64.deb z80recode-*-win64.zip z80recode-*.html)
  (cd "$1" && sha256sum windows/app/win32/z80recode.exe windows/cli/z80recode-cli.exe \
                        linux/app/qt/z80recode linux/cli/z80recode-cli \
                        arm64/app/qt/z80recode arm64/cli/z80recode-cli)
}
sums "$first" "$first_dist" > "$work/first.sums" 2>&1
sums "$second" "$second/dist" > "$work/second.sums" 2>&1
cat "$work/first.sums"
check "every file listed" same "$(wc -l < "$work/first.sums")" 12
check "same SHA-256 in both builds" diff "$work/first.sums" "$work/second.sums"
if ! cmp -s "$work/first.sums" "$work/second.sums"; then
  for deb in "$first_dist"/*.deb; do
    diff <(dpkg-deb -c "$deb") <(dpkg-deb -c "$second/dist/$(basename "$deb")") >&2
  done
fi

finish reproducible
