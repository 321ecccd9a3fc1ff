#!/usr/bin/env bash
# The real program on a real X server (Xvfb, with openbox), fed a file whose text is one
# line of some 28 MB: the window answers a close request, clicks and new drops while the
# line goes into the view, and a copy of the whole view is the decoded text.
# usage: long_line_test.sh Z80RECODE DRAG_SOURCE CLIPBOARD_TEXT Z80RECODE_CLI
set -u
app=$1 drag_source=$2 clipboard_text=$3 cli=$4
source "$(dirname "$0")/../support/test_lib.sh"

start_desktop --window-manager

# One record whose body runs to the end of the file: every byte but zero, over and over,
# 20 MB of them.
long=$work/LONG.S
perl -e 'print "\x0a\x00", join("", map { chr } 1 .. 255) x 78432' > "$long"
"${emulator[@]}" "$cli" --stdout "$long" > "$work/long.txt" 2> /dev/null  # warns of the unended line
# As the view shows it: through Latin-1, the line ended by a line feed.
tr -d '\r' < "$work/long.txt" | iconv -f LATIN1 -t UTF-8 > "$work/long.shown"
check "the text is one line" same "$(wc -l < "$work/long.shown")" 1
write_border_source "$work/BORDER.S"
printf '%b\n' "${border_texts[@]}" > "$work/border.shown"

# The view's whole text, copied as a user would, is the file's.
copy_is() { copied_is $((x + 200)) $((y + 110)) "$1"; }  # copy_is SHOWN_FILE

# A close request right after the drop ends the program at once.
start_window "${emulator[@]}" "$app"
check "drag answered copy" same "$(drag "$drag_source" $((x + 200)) $((y + 110)) --files "$long")" copy
request_close "$wid"
check_ended "closed while filling" "$app_pid" 5

# A box click and a new drop are taken while the line goes in; the new text replaces it.
start_window "${emulator[@]}" "$app"
check "drag answered copy" same "$(drag "$drag_source" $((x + 200)) $((y + 110)) --files "$long")" copy
xdotool mousemove $((x + 160)) $((y + 7)) click 1  # AutoSave
check "second drag answered copy" same "$(drag "$drag_source" $((x + 200)) $((y + 110)) --files "$work/BORDER.S")" copy
check "the click took: FILE.txt saved" waitfor 60 test -e "$work/BORDER.S.txt"
check "the new text replaced the line" waitfor 120 copy_is "$work/border.shown"

# Once all of it is in, the view holds the line whole. (Under qemu-user a copy of it
# takes a minute or more.)
check "drag answered copy" same "$(drag "$drag_source" $((x + 200)) $((y + 110)) --files "$long")" copy
check "the whole line copied from the view" waitfor 600 copy_is "$work/long.shown"
check "saved as decoded" cmp -s <(head -c "$(stat -c %s "$work/long.txt")" "$work/LONG.S.txt") "$work/long.txt"
check_close_request "$wid" "$app_pid"

finish "long line"
