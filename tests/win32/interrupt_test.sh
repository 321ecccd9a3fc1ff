#!/usr/bin/env bash
# Ctrl+C in the console of z80recode-cli.exe, under Wine, while FILE.txt is being written:
# the temporary file goes, the earlier FILE.txt stays whole.
# usage: interrupt_test.sh FAULTY_FS WINE_RUN CONSOLE_INTERRUPT.exe Z80RECODE-CLI.exe
#
# The save is held in flight by the FUSE file system (its reads of the source wait at a
# gate) when console_interrupt.exe presses Ctrl+C; the held read ends when the converter
# is ended. Exits 77 (skipped) where FUSE cannot be had.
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
# Interruptible: Wine takes a removed file's name away only when its last handle closes,
# so the converter must be able to end while its read is held.
mount_fs "$case" --gate-interruptible
# A path from / is one on the drive of the current folder, Z:, where Wine shows the
# whole Unix tree.
(cd "$case/mnt" && exec "$wine_run" "$interrupt" . "$work/$case/gate-reached" "\"$cli\" GAME.S") \
  > "$case/interrupt.out" 2>&1 &
helper_pid=$!
waitfor 90 gone "$helper_pid" || kill "$helper_pid"
wait "$helper_pid"; rc=$?
touch "$case/gate-open"  # lets whatever still waits go, should the test have failed
check "Ctrl+C: the temporary file is removed and the converter ends" same "$rc" 0
grep -q '^failed' "$case/interrupt.out" && cat "$case/interrupt.out"
# Windows ends a process on Ctrl+C with 0xc000013a; Wine, with 0. A failed read (1)
# would also remove the file, but that is not what is tested here.
converter_exit=$(tr -d '\r' < "$case/interrupt.out" | sed -n 's/^exit //p')
echo "the converter: exit $converter_exit"
check "Ctrl+C: ended by the interrupt, not by a failed read" \
  grep -qxE '0x0|0xc000013a' <<< "$converter_exit"
check "Ctrl+C: the earlier FILE.txt whole, nothing left behind" \
  same "$(entries "$case/back")" "./GAME.S 1200002 ;./GAME.S.txt 9 ;"
unmount_fs "$case"

finish win32_interrupt
