#!/usr/bin/env bash
# Runs the tests that need no desktop (the unit tests and the converter's end-to-end test)
# of a Linux build inside a fresh minimal Debian 12 root, as Debian's builders run a
# package's tests: as root in a chroot, with /proc mounted, whose / is no mount point (so
# that, for one, `unshare --mount` cannot change its propagation).
# Needs root (mmdebstrap's root mode, chroot, a bind mount) and Debian's archive. The root
# is kept as a tarball in CACHE_DIR for the next run.
# usage: chroot_test.sh BUILD_DIR [CACHE_DIR]
set -u
if [ "$(id -u)" -ne 0 ]; then
  echo "chroot: skipped: needs root (mmdebstrap --mode=root, chroot, mount --bind)"
  exit 0
fi
build=$(realpath "$1") cache=$(realpath -m "${2:-$1/chroot-cache}")
tree=$(realpath "$(dirname "$0")/../..")
source "$(dirname "$0")/../support/test_lib.sh"
root=$work/root
trap 'umount -l "$root/proc" "$root$tree" "$root$build" 2>/dev/null; cleanup' EXIT
started=$SECONDS

# The Debian sources this machine installs from (the ones CI's packages come from).
sources=()
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -f "$file" ] && grep -qE '^[^#]*debian\.org/debian' "$file" && sources+=("$file")
done
[ ${#sources[@]} -gt 0 ] || sources=(http://deb.debian.org/debian)

tarball=$cache/bookworm-minbase.tar
if [ ! -f "$tarball" ]; then
  mkdir -p "$cache"
  mmdebstrap --variant=minbase --mode=root --format=tar --quiet --include=mount bookworm "$tarball.new" \
    "${sources[@]}" > "$work/mmdebstrap.log" 2>&1 && mv "$tarball.new" "$tarball" ||
    { echo "FAIL: mmdebstrap" >&2; tail -n 20 "$work/mmdebstrap.log" >&2; exit 1; }
fi
mkdir "$root" && tar -xf "$tarball" -C "$root" ||
  { echo "FAIL: unpacking $tarball" >&2; exit 1; }
# The source tree and the build at the paths the build knows them by.
mkdir -p "$root$tree" "$root$build"
mount --bind "$tree" "$root$tree" && mount --bind "$build" "$root$build" &&
  mount -t proc proc "$root/proc" || { echo "FAIL: mounts for the root" >&2; exit 1; }
in_root() {
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root TMPDIR=/tmp LC_ALL=C.UTF-8 "$@"
}
# What the tests in the root must cope with, shown for the log.
echo "chroot: unshare --mount in the root: $(in_root unshare --mount --fork true 2>&1 && echo works)"

for t in decode_tests files_tests app_tests; do
  in_root "$build/tests/$t" --gtest_brief=1 > "$work/$t.log" 2>&1; rc=$?
  check "$t in the root" same "$rc" 0
  [ "$rc" = 0 ] || tail -n 30 "$work/$t.log" >&2
done
in_root bash "$tree/tests/cli/cli_test.sh" "$build/cli/z80recode-cli" > "$work/cli.log" 2>&1; rc=$?
check "cli_end_to_end in the root" same "$rc" 0
[ "$rc" = 0 ] || grep -B1 -A3 '^FAIL' "$work/cli.log" >&2
grep '^skipped' "$work/cli.log" | sed 's/^/chroot: cli_end_to_end /'

echo "chroot: root unpacked and tested in $((SECONDS - started)) s"
finish chroot
