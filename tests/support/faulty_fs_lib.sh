# Shell side of tests/support/faulty_fs.py, for tests that hold a save in flight: the
# reads of a source wait at a gate past a given byte. Source it after test_lib.sh, with
# faulty_fs set to the script's path; needs `work`.
# shellcheck shell=bash

# Exits 77 (skipped) where FUSE cannot be had.
require_fuse() {
  if [ ! -w /dev/fuse ] || ! /usr/bin/python3 -c 'import fusepy' 2>/dev/null; then
    echo "skipped: needs /dev/fuse and Debian's python3-fusepy"
    exit 77
  fi
}

# About 1.2 MB of source: the reads wait past 1 MB, when some 256 KiB pieces of text have
# been written to the new file.
write_gated_source() {  # write_gated_source FILE
  /usr/bin/python3 -c '
import sys
out = bytearray()
for i in range(200000):
    n = i % 65000 + 1
    out += bytes([n & 255, n >> 8, 0x80, 0x0A, 0xB3, 0])
sys.stdout.buffer.write(out + b"\xff\xff")' > "$1"
}

fs_pid=
# Mounted once the folder is on another device (mountpoint(1) would need /proc).
mounted() { [ "$(stat -c %d "$1/mnt")" != "$(stat -c %d "$1")" ]; }
mount_fs() {  # mount_fs CASE [OPTION...]: $work/CASE/back served at $work/CASE/mnt, gated past 1 MB
  mkdir -p "$1/mnt"
  /usr/bin/python3 "$faulty_fs" "$1/back" "$1/mnt" --gate-after 1000000 "${@:2}" > "$1/fs.log" 2>&1 &
  fs_pid=$!
  pids+=("$fs_pid")
  waitfor 20 mounted "$1" || { cat "$1/fs.log"; echo "skipped: FUSE did not mount"; exit 77; }
}
unmount_fs() {  # unmount_fs CASE
  umount -l "$1/mnt" 2>/dev/null || fusermount -u -z "$1/mnt"
  waitfor 10 gone "$fs_pid"
}
# Every entry under a folder with its size, links with their targets.
entries() { (cd "$1" && find . -mindepth 1 -printf '%p %s %l\n' | sort | tr '\n' ';'); }
# A temporary file with some of the text in it.
in_flight() { [ -n "$(find "$1" -maxdepth 1 -name '.z80recode-*.tmp' -size +0)" ]; }
