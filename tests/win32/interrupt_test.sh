#!/usr/bin/env bash
# Ctrl+C in the console of z80recode-cli.exe, under Wine, while FILE.txt is being written:
# the temporary file goes, the earlier FILE.txt stays whole.
# usage: interrupt_test.sh FAULTY_FS WINE_RUN CONSOLE_INTERRUPT.exe Z80RECODE-CLI.exe
#
# The save is held in flight by the FUSE file system (its reads of the source wait at a
# gate) until console_interrupt.exe has seen the temporary file removed. Exits 77
# (skipped) where FUSE cannot be had.
set -u
faulty_fs=$1 wine_run=$2 interrupt=$3 cli=$4
source "$(dirname "$0")/../support/test_lib.sh"
source "$(dirname "$0")/../support/faulty_fs_lib.sh"
cd "$work" || exit 1
require_fuse

case=ctrlc
mkdir -p "$case/back"
write_gated_source "$case/back/GAME.S"
printf 'old, good' > "$case/back/GAME.S.txt"
mount_fs "$case"
# A path from / is one on the drive of the current folder, Z:, where Wine shows the
# whole Unix tree.
(cd "$case/mnt" && exec "$wine_run" "$interrupt" . "\"$cli\" GAME.S") > "$case/interrupt.out" 2>&1 &
helper_pid=$!
check "Ctrl+C: the temporary file is removed" waitfor 60 grep -q '^interrupted' "$case/interrupt.out"
touch "$case/gate-open"
waitfor 60 gone "$helper_pid" || kill "$helper_pid"
wait "$helper_pid"; rc=$?
check "Ctrl+C: the helper saw it through" same "$rc" 0
check "Ctrl+C: the earlier FILE.txt whole, nothing left behind" \
  same "$(entries "$case/back")" "./GAME.S 1200002 ;./GAME.S.txt 9 ;"
# Windows ends a process on Ctrl+C with 0xc000013a; Wine, with 0.
echo "the converter: $(grep "^exit" "$case/interrupt.out")"
[ "$rc" = 0 ] || cat "$case/interrupt.out"
unmount_fs "$case"

finish win32_interrupt
