#!/usr/bin/env bash
# Builds the release packages into dist/ with their SHA256SUMS:
#   z80recode_VERSION_amd64.deb     the Debian package (Debian 12, Ubuntu)
#   z80recode-VERSION-win64.zip     the Windows programs
# Two runs from one commit give the same bytes: SOURCE_DATE_EPOCH is the commit's date
# (unless already set), and the builds keep no build path or time stamp.
#   scripts/package.sh [--build-root DIR] [--dist DIR]   (defaults build/package, dist)
set -euo pipefail
cd "$(dirname "$0")/.."

build_root=build/package dist=dist
while [ $# -gt 0 ]; do
  case "$1" in
    --build-root) build_root=$2; shift 2 ;;
    --dist) dist=$2; shift 2 ;;
    *) echo "usage: $0 [--build-root DIR] [--dist DIR]" >&2; exit 2 ;;
  esac
done
fail() { echo "package.sh: $*" >&2; exit 1; }
# As dpkg-buildpackage does: the modes of the files the packagers write do not follow the
# builder's umask, nor names and dates the locale or time zone.
umask 0022
export LC_ALL=C.UTF-8 TZ=UTC

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) ||
    fail "not a git checkout: set SOURCE_DATE_EPOCH to the release's time"
fi
export SOURCE_DATE_EPOCH
[ -z "$(git status --porcelain --untracked-files=no 2>/dev/null)" ] ||
  echo "package.sh: note: the tree has uncommitted changes; these packages are not the commit's" >&2
[ -f cmake/package_windows.cmake ] ||
  fail "cmake/package_windows.cmake is missing: this tree cannot make the Windows zip"

# Only the programs: the tests and benchmarks are not shipped.
options=(-DZ80_BUILD_TESTS=OFF -DZ80_BUILD_BENCH=OFF)
for preset in linux windows; do
  cmake --preset "$preset" -B "$build_root/$preset" "${options[@]}" > /dev/null
  cmake --build "$build_root/$preset" -j "$(nproc)" --target package
done

mkdir -p "$dist"
rm -f "$dist"/z80recode[_-]*.deb "$dist"/z80recode-*-win64.zip "$dist/SHA256SUMS"
shopt -s nullglob
debs=("$build_root"/linux/z80recode_*_amd64.deb) zips=("$build_root"/windows/z80recode-*-win64.zip)
[ ${#debs[@]} -eq 1 ] || fail "expected one .deb in $build_root/linux, found ${#debs[@]}"
[ ${#zips[@]} -eq 1 ] || fail "expected one -win64.zip in $build_root/windows, found ${#zips[@]}"
cp "${debs[0]}" "${zips[0]}" "$dist/"
(cd "$dist" && sha256sum -- "$(basename "${debs[0]}")" "$(basename "${zips[0]}")" > SHA256SUMS)
cat "$dist/SHA256SUMS"
