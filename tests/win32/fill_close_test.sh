#!/usr/bin/env bash
# z80recode.exe under Wine: a close request right after a large drop ends the program at
# once, while SourceView is still being filled. A real drag from the project's drag
# source, a real Alt+F4. Two drops: a 20 MB source of ordinary lines, and a source of
# one line longer than any piece the view takes at a time.
# usage: fill_close_test.sh WINE_RUN Z80RECODE.exe DRAG_SOURCE[:DRAG_SOURCE...]
# The first DRAG_SOURCE that exists is used; exits with 77 (skipped) when none does.
set -u
wine_run=$1 app=$2 drag_sources=$3
source "$(dirname "$0")/../support/test_lib.sh"
pick_drag_source "$drag_sources"

start_desktop --window-manager

# repeat FILE TIMES: FILE doubled onto itself TIMES times.
repeat() {
  local i
  for ((i = 0; i < $2; i++)); do cat "$1" "$1" > "$1.2" && mv "$1.2" "$1"; done
}
# 20 MB: the listing's nine lines 2^17 times, then the end marker.
write_border_source "$work/BORDER.S"
head -c -2 "$work/BORDER.S" > "$work/LARGE.S"
repeat "$work/LARGE.S" 17
printf '\xff\xff' >> "$work/LARGE.S"
# One line record of 24 KB: "LD A,B:" 4096 times.
printf '\x0a\xb3\x80,\x86:' > "$work/body"
repeat "$work/body" 12
{ printf '\x0a\x00'; cat "$work/body"; printf '\x00\xff\xff'; } > "$work/ONELINE.S"

for name in LARGE ONELINE; do
  start_window "$wine_run" "$app"
  check "$name: drop answered copy" \
    same "$(drag "$drag_source" $((x + 200)) $((y + 110)) --actions copy --files "$work/$name.S")" copy
  # A generous bound: at once, on a busy machine.
  check_close_request "$wid" "$app_pid" 5
done

finish "closing during a fill"
