#!/usr/bin/env bash
# The real program on a real X server (Xvfb, with openbox) while drops come faster than it
# decodes and saves them, each a real XDND drag from a drag source of its own: every drop
# is answered copy, every FILE.txt lands whole and in the order of the drops, the view ends
# on the last file dropped, and the program runs on until it is closed.
#  1. AutoSave, a 335 MB source A (2.3 GB of text, seconds to save), a tiny B right after A's
#     drop and a tiny C right after B's.
#  2. 20 sources of 2.7 to 54 MB dropped one after the other as fast as the drags go.
# Needs some 5 GB of free space in the temporary folder.
# usage: drop_queue_window_test.sh DRAG_SOURCE[:...] CLI CLIPBOARD_TEXT|- PROGRAM...
# CLI: the Linux converter, which gives the text to compare with. CLIPBOARD_TEXT "-" leaves
# out what the view shows (a Wine program's clipboard reaches X only slowly). Over the
# window each drag goes on once the window has answered where the pointer is.
# DROP_FETCHED_AFTER=1 for a window that fetches a drop's list after the drop (Qt's; a Wine
# program has fetched it during the drag): each drag then waits for that fetch.
# Exits with 77 (skipped) when no DRAG_SOURCE exists.
set -u
drag_sources=$1 cli=$2 clipboard_text=$3; shift 3
source "$(dirname "$0")/../support/test_lib.sh"
pick_drag_source "$drag_sources"

start_desktop --window-manager

# drag_each TARGET_X TARGET_Y NAME FILE...: a drag source for each file, all on screen at
# once in columns left of the window, then each dragged onto the target in turn once the
# drop before it was answered; prints the answers, one a line, in the order of the drops, and
# how long the drops took in all to standard error. The drag sources stay until the
# program has ended: a busy program answers a drag late, and Wine's then reads the drag
# source's window, which must still be there.
drag_each() {
  local tx=$1 ty=$2 name=$3 i=0 n sx sy file started fetches; shift 3
  for file in "$@"; do
    "${emulator[@]}" "$drag_source" --at $((10 + (i / 10) * 130)),$((10 + (i % 10) * 72)) \
      --size 120x60 --timeout 120 --while "$app_pid" --files "$file" \
      > "$work/$name$i.out" 2> "$work/$name$i.err" &
    pids+=($!)
    i=$((i + 1))
  done
  n=$i
  for ((i = 0; i < n; i++)); do
    waitfor 60 grep -q '^ready' "$work/$name$i.out" || { echo "  drag source $i did not start" >&2; return 1; }
  done
  started=$(date +%s%N)
  for ((i = 0; i < n; i++)); do
    read -r _ sx sy _ < "$work/$name$i.out"  # ready X Y W H
    xdotool mousemove $((sx + 60)) $((sy + 30)) sleep 0.05 mousedown 1
    waitfor 10 grep -q '^dragging' "$work/$name$i.out" || echo "  drag $i did not start" >&2
    xdotool mousemove $((sx + 70)) $((sy + 40)) sleep 0.02
    drag_answered_over "$tx" "$ty" "$work/$name$i.out"
    drag_answered_over $((tx + 4)) $((ty + 3)) "$work/$name$i.out"
    fetches=$(lines_in '^fetched$' "$work/$name$i.out")
    xdotool mouseup 1
    # The next drag takes the drag selection over: a window that fetched this drop's list
    # only then would be given the next one's. So each waits for the answer to the drop
    # and, where the drop was taken and the window fetches its list only then, for that
    # fetch (it looks at the list during the drag too), as a user's drags do; the decodes
    # and saves are still busy meanwhile.
    waitfor 60 grep -qxE 'copy|move|link|none' "$work/$name$i.out"
    [ "${DROP_FETCHED_AFTER:-}" != 1 ] || grep -qx none "$work/$name$i.out" ||
      waitfor 60 more_lines_in '^fetched$' "$work/$name$i.out" "$fetches" ||
      echo "  drop $i: its list not fetched after the drop within 60 s" >&2
  done
  echo "  $n drops in $((($(date +%s%N) - started) / 1000000)) ms" >&2
  for ((i = 0; i < n; i++)); do
    dropped_as "$work/$name$i.out"
  done
}

saved_as_converter() {  # saved_as_converter SOURCE CLI_OPTIONS...: FILE.txt byte for byte
  local source=$1; shift
  cmp -s <("${emulator[@]}" "$cli" "$@" -c "$source"; printf '\r\n') "$source.txt"
}
# Each FILE.txt last written after the one before it.
saved_in_order() {  # saved_in_order SOURCE...
  local previous=0 source at
  for source in "$@"; do
    at=$(stat -c %.9Y "$source.txt") || return 1
    [[ ! $at < $previous ]] || { echo "  $source.txt saved before the drop before it" >&2; return 1; }
    previous=$at
  done
}
# The view's first two lines, copied as a user would (the notice of a cut view comes first).
first_lines() {
  xdotool mousemove $view_x $view_y click 1 key ctrl+Home shift+Down shift+Down ctrl+c
  "${emulator[@]}" "$clipboard_text"
}

start_window "${emulator[@]}" "$@"
view_x=$((x + 200)) view_y=$((y + 110))
# The click reaches the window before any drag that follows: the X server keeps their order.
xdotool mousemove $((x + 160)) $((y + 7)) click 1  # AutoSave

# 1. A large source, then two tiny ones while it is still being decoded and saved.
/usr/bin/python3 -c '
import sys
record = b"\x01\x00" + b"\xe5" * 1000 + b"\x00"
sys.stdout.buffer.write(record * 334000)' > "$work/A.S"
write_border_source "$work/B.S"
printf '\x07\x00C\x0a\xb3\x80,7\x00\xff\xff' > "$work/C.S"
answers=$(drag_each $view_x $view_y three "$work/A.S" "$work/B.S" "$work/C.S")
check "three drops: all answered copy" same "$(echo $answers)" "copy copy copy"
waitfor 120 test -e "$work/C.S.txt" || { ls -l --time-style=+%T.%N "$work" >&2; cat "$work/app.err" >&2; }
check "three drops: C saved" test -e "$work/C.S.txt"
for name in A B C; do check "three drops: $name saved whole" saved_as_converter "$work/$name.S"; done
check "three drops: saved in the order of the drops" saved_in_order "$work/A.S" "$work/B.S" "$work/C.S"
[ "$clipboard_text" = - ] ||
  check "three drops: the view shows C" waitfor 20 eval '[ "$(first_lines)" = "$(printf "C\tLD A,7")" ]'
check "three drops: still running" kill -0 "$app_pid"
rm -f "$work"/*.S "$work"/*.S.txt

# 2. Twenty drops, each while the ones before it are still decoded and saved. Line numbers
# tell the files apart in the view.
xdotool mousemove $((x + 40)) $((y + 7)) click 1  # Include line numbers
sources=()
for ((i = 1; i <= 20; i++)); do
  /usr/bin/python3 -c '
import sys
n, size = int(sys.argv[1]), int(sys.argv[2])
record = (100 + n).to_bytes(2, "little") + b"\x0a\xb3\x80,\x86 ; " + b"x" * 48 + b"\x00"
sys.stdout.buffer.write(record * (size // len(record)) + b"\xff\xff")' $i $((i * 2700000)) > "$work/F$i.S"
  sources+=("$work/F$i.S")
done
answers=$(drag_each $view_x $view_y twenty "${sources[@]}")
check "twenty drops: all answered copy" same "$(echo $answers)" "$(echo $(yes copy | head -n 20))"
check "twenty drops: the last saved" waitfor 120 test -e "$work/F20.S.txt"
for source in "${sources[@]}"; do check "twenty drops: $(basename "$source") saved whole" saved_as_converter "$source" -n; done
check "twenty drops: saved in the order of the drops" saved_in_order "${sources[@]}"
[ "$clipboard_text" = - ] ||
  check "twenty drops: the view shows the last" waitfor 20 eval 'first_lines | grep -q "^120 "'
check "twenty drops: still running" kill -0 "$app_pid"
check_close_request "$wid" "$app_pid"

if [ "$failures" -gt 0 ]; then
  cat "$work/app.err" >&2  # a drop given up says so there
  for out in "$work"/three*.out "$work"/twenty*.out; do echo "$(basename "$out"): $(tr '\n' ' ' < "$out")"; done >&2
fi
finish "drops while busy"
