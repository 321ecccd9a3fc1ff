#!/usr/bin/env bash
# The real program on a real X server (Xvfb, with openbox) while the read of a dropped file
# stalls, as on a share that stops answering: a FUSE file system (FAULTY_FS) whose reads
# wait at a gate past 1 MB. The window still takes a new drop, which is decoded, shown and
# saved; a close request ends the program at once with 0, without a stray temporary file
# and with the earlier FILE.txt of the stalled source kept; on a share whose held reads end
# when their threads are killed, the exit code comes within 2 s of the close too.
# usage: stalled_read_window_test.sh [--delete-pending] FAULTY_FS DRAG_SOURCE[:...]
#                                    CLIPBOARD_TEXT|- PROGRAM...
# CLIPBOARD_TEXT "-" checks what was saved instead of what is shown. --delete-pending: the
# program's system removes a file's name only once the file is closed (Windows, where the
# stalled thread holds its new FILE.txt open until the process is let go). Exits with 77
# (skipped) where FUSE cannot be had or no DRAG_SOURCE exists.
set -u
delete_pending=false
[ "$1" = --delete-pending ] && { delete_pending=true; shift; }
faulty_fs=$1 drag_sources=$2 clipboard_text=$3; shift 3
source "$(dirname "$0")/../support/test_lib.sh"
source "$(dirname "$0")/../support/faulty_fs_lib.sh"
require_fuse
pick_drag_source "$drag_sources"

start_desktop --window-manager

share=$work/share
mkdir -p "$share/back"
write_gated_source "$share/back/GAME.S"
printf 'old, good' > "$share/back/GAME.S.txt"
mount_fs "$share"
write_border_source "$work/BORDER.S"
printf '%b\n' "${border_texts[@]}" > "$work/border.shown"
write_border_text "$work/border.saved"

start_window "${emulator[@]}" "$@"
view_x=$((x + 200)) view_y=$((y + 110))
shown_is() { copied_is $view_x $view_y "$1"; }  # shown_is FILE: the view's whole text

xdotool mousemove $((x + 160)) $((y + 7)) click 1  # AutoSave
check "stalled: drag answered copy" same "$(drag "$drag_source" $view_x $view_y --files "$share/mnt/GAME.S")" copy
check "stalled: the read waits at the gate" waitfor 60 test -e "$share/gate-reached"
check "stalled: its save in flight" waitfor 60 in_flight "$share/back"

# A second drop while the first read stalls: decoded, shown and saved.
check "second drop answered copy" same "$(drag "$drag_source" $view_x $view_y --files "$work/BORDER.S")" copy
check "second drop saved" waitfor 60 test -e "$work/BORDER.S.txt"
check "second drop saved whole" cmp -s "$work/BORDER.S.txt" "$work/border.saved"
[ "$clipboard_text" = - ] || check "second drop shown" waitfor 120 shown_is "$work/border.shown"

# The stalled file dropped again, and the window closed while its read waits: the program
# ends at once, leaving the share as it was. Only the reads stay, held by the kernel until
# the share answers (a FUSE or NFS read once sent cannot be interrupted, not even by
# SIGKILL): every thread left is a zombie or waits uninterruptibly, and the exit code, 0,
# comes once they are let go.
check "stalled again: drag answered copy" same "$(drag "$drag_source" $view_x $view_y --files "$share/mnt/GAME.S")" copy
reads_waiting() { [ "$(wc -l < "$share/gate-waits")" -ge "$1" ]; }
check "stalled again: the new read waits at the gate too" waitfor 60 reads_waiting 2
only_stalled_reads_left() {
  ! xwininfo -id "$wid" > /dev/null 2>&1 || return 1
  local task state
  for task in /proc/"$app_pid"/task/*; do
    state=$(sed 's/^.*) //' "$task/stat" 2>/dev/null | cut -c1)
    [ -z "$state" ] || [ "$state" = Z ] || [ "$state" = D ] || return 1
  done
}
request_close "$wid"
check "closed during a stalled read: window gone, only the stalled reads left, within 2 s" \
  waitfor 2 only_stalled_reads_left
$delete_pending || check "the earlier FILE.txt kept, no temporary file left" \
  same "$(entries "$share/back")" "./GAME.S 1200002 ;./GAME.S.txt 9 ;"
touch "$share/gate-open"
check_ended "closed during a stalled read" "$app_pid" 30
check "the earlier FILE.txt still kept once the reads went on" \
  same "$(entries "$share/back")" "./GAME.S 1200002 ;./GAME.S.txt 9 ;"
unmount_fs "$share"

# The same on a share whose held read ends when its thread is killed (mounted "intr", as
# NFS can be): then the exit code, 0, comes within 2 s of the close as well.
intr=$work/intr
mkdir -p "$intr/back"
write_gated_source "$intr/back/GAME.S"
printf 'old, good' > "$intr/back/GAME.S.txt"
mount_fs "$intr" --gate-interruptible
echo "the interruptible share"
start_window "${emulator[@]}" "$@"
view_x=$((x + 200)) view_y=$((y + 110))
xdotool mousemove $((x + 160)) $((y + 7)) click 1  # AutoSave
check "interruptible: drag answered copy" same "$(drag "$drag_source" $view_x $view_y --files "$intr/mnt/GAME.S")" copy
check "interruptible: the read waits at the gate" waitfor 60 test -e "$intr/gate-reached"
check_close_request "$wid" "$app_pid" 2
check "interruptible: the earlier FILE.txt kept, no temporary file left" \
  same "$(entries "$intr/back")" "./GAME.S 1200002 ;./GAME.S.txt 9 ;"
unmount_fs "$intr"
finish "stalled read"
