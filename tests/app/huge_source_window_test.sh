#!/usr/bin/env bash
# The real program on a real X server (Xvfb, with openbox), fed what a mistaken drop gives:
# a 335 MB source of INCBIN lines (2.3 GB of text) and a 2 GiB sparse file (its zero bytes
# are 715 million empty lines). The window holds the first part only and says so in its
# first line, its memory stays within a bound whatever the file's size, AutoSave saves the
# whole text exactly as the converter does, and the window answers the next drop.
# usage: huge_source_window_test.sh DRAG_SOURCE[:...] CLI CLIPBOARD_TEXT|- PEAK_MB PROGRAM...
# PEAK_MB: the bound on the program's peak resident memory. CLIPBOARD_TEXT "-" leaves out
# the copy of the whole view (a Wine program's clipboard reaches X only slowly).
# Exits with 77 (skipped) when no DRAG_SOURCE exists, or the temporary folder has less than
# the 6 GB its files and their FILE.txt take at most.
set -u
drag_sources=$1 cli=$2 clipboard_text=$3 peak_mb=$4; shift 4
source "$(dirname "$0")/../support/test_lib.sh"
pick_drag_source "$drag_sources"
free_kb=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
[ "$free_kb" -ge $((6 << 20)) ] ||
  { echo "SKIPPED: $((free_kb >> 20)) GB free in $(dirname "$work"), 6 GB needed (TMPDIR chooses the folder)" >&2; exit 77; }

start_desktop --window-manager

# 334,000 records of line 1: 1,000 INCBIN tokens each.
/usr/bin/python3 -c '
import sys
record = b"\x01\x00" + b"\xe5" * 1000 + b"\x00"
block = record * 1000
for _ in range(334):
    sys.stdout.buffer.write(block)' > "$work/INCBIN.S"
truncate -s 2G "$work/SPARSE.S"
write_border_source "$work/BORDER.S"
printf '%b\n' "${border_texts[@]}" > "$work/border.shown"

start_window "${emulator[@]}" "$@"
view_x=$((x + 200)) view_y=$((y + 110))
# The peak resident memory in MB, as the kernel keeps it.
peak() { echo $(($(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\).*/\1/p' "/proc/$app_pid/status") / 1024)); }
within_bound() { local p; p=$(peak); echo "  peak resident memory: $p MB (bound $peak_mb MB)"; [ "$p" -le "$peak_mb" ]; }
# The view's whole text (copy_view) begins with the notice line, which names FILE.txt; the lines after it begin the text.
shows_first_part_of() {  # shows_first_part_of SOURCE CLI_OPTIONS...
  local source=$1; shift
  copy_view $view_x $view_y || return 1
  head -n1 "$work/copied" | grep -q "^\[The text goes on past the last line: the window shows its first [0-9]* MiB or [0-9]* lines only\. AutoSave saved the whole text as $source.txt\]" ||
    { echo "  first line: $(head -c 200 "$work/copied")" >&2; return 1; }
  tail -n +2 "$work/copied" > "$work/first"
  [ "$(wc -c < "$work/first")" -le $((64 << 20)) ] &&
    cmp -s "$work/first" <("${emulator[@]}" "$cli" "$@" -c "$source" | tr -d '\r' | head -c "$(wc -c < "$work/first")")
}
saved_as_converter() {  # saved_as_converter SOURCE CLI_OPTIONS...: FILE.txt byte for byte
  local source=$1; shift
  cmp <("${emulator[@]}" "$cli" "$@" -c "$source"; printf '\r\n') "$source.txt"
}

xdotool mousemove $((x + 160)) $((y + 7)) click 1  # AutoSave
for c in "INCBIN" "SPARSE -n"; do
  read -r name options <<< "$c"
  source_file=$work/$name.S
  [ -n "$options" ] && xdotool mousemove $((x + 40)) $((y + 7)) click 1  # line numbers
  check "$name: drag answered copy" same "$(drag "$drag_source" $view_x $view_y --files "$source_file")" copy
  check "$name: FILE.txt saved" waitfor 600 test -e "$source_file.txt"
  check "$name: still running" kill -0 "$app_pid"
  check "$name: FILE.txt as the converter's" saved_as_converter "$source_file" $options
  [ "$clipboard_text" = - ] || check "$name: the view shows the first part and says so" \
    waitfor 300 shows_first_part_of "$source_file" $options
  check "$name: memory within the bound" within_bound
  rm -f "$source_file.txt"
done

# The window answers a later drop, which replaces the text.
check "later drop answered copy" same "$(drag "$drag_source" $view_x $view_y --files "$work/BORDER.S")" copy
check "later drop saved" waitfor 60 test -e "$work/BORDER.S.txt"
[ "$clipboard_text" = - ] || check "later drop shown" waitfor 120 eval 'copy_view $view_x $view_y && sed "s/^[0-9]* //" "$work/copied" | cmp -s - "$work/border.shown"'
check "memory within the bound at the end" within_bound
check_close_request "$wid" "$app_pid"

finish "huge sources"
