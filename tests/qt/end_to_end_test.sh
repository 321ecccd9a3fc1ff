#!/usr/bin/env bash
# The real program on a real X server (Xvfb, with openbox as window manager): real clicks,
# real XDND drags from another process (drag_source) and a real close request.
# usage: end_to_end_test.sh Z80RECODE DRAG_SOURCE CLIPBOARD_TEXT SCREENSHOT.png
set -u
app=$1 drag_source=$2 clipboard_text=$3 screenshot=$4
source "$(dirname "$0")/../support/test_lib.sh"

# Without a desktop the program says so and names the fix, with exit code 1.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${emulator[@]}" "$app" > /dev/null 2> "$work/err"; rc=$?
check "no display: exit 1" same "$rc" 1
check "no display: says so" grep -q "no desktop to open a window on.*xvfb-run" "$work/err"
env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:31999 "${emulator[@]}" "$app" > /dev/null 2> "$work/err"; rc=$?
check "unreachable display: exit 1" same "$rc" 1
check "unreachable display: says so" grep -q "cannot open a window.*xvfb-run" "$work/err"

start_desktop --window-manager

# A tokenised listing; it is dropped as a copy, never the original.
mkdir "$work/files"
write_border_source "$work/BORDER.S"
cp "$work/BORDER.S" "$work/files/BORDER.S"
dropped=$work/files/BORDER.S saved=$work/files/BORDER.S.txt
write_border_text "$work/want.txt" --line-numbers

# The window manager frames it, and the window centres itself in the frame.
start_window "${emulator[@]}" "$app"
info=$(xwininfo -id "$wid")
check "client area 400x210" same "$(sed -n 's/.*Width: *//p' <<< "$info")x$(sed -n 's/.*Height: *//p' <<< "$info")" 400x210
read -r fl fr ft fb < <(xprop -id "$wid" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
fw=$((400 + fl + fr)) fh=$((210 + ft + fb))
check "frame centred on the screen" same "$((x - fl)),$((y - ft))" "$(((1024 - fw) / 2)),$(((768 - fh) / 2))"
check "fixed size" grep -q "program specified maximum size: 400 by 210" <(xprop -id "$wid" WM_NORMAL_HINTS)
icons=$(xprop -id "$wid" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | sort | tr '\n' ' ')
check "icon at 16 and 32 pixels" same "$icons" "Icon (16 x 16) Icon (32 x 32) "
# Motif hints, as the window manager reads them: functions and decorations without
# minimise (0x08, 0x20) or maximise (0x10, 0x40).
read -r _ functions decorations _ < <(xprop -id "$wid" _MOTIF_WM_HINTS | sed 's/.*= //; s/,//g')
check "no minimise or maximise asked for" same "$((functions & 0x18)),$((decorations & 0x60))" 0,0

view_x=$((x + 200)) view_y=$((y + 110))

# Real clicks tick both boxes; the next drop is numbered and saved.
xdotool mousemove $((x + 40)) $((y + 7)) click 1 mousemove $((x + 160)) $((y + 7)) click 1

check "file drag answered copy" same "$(drag "$drag_source" $view_x $view_y --actions copy,move,link --files "$dropped")" copy
# Saved whole or not at all: the name comes with the last byte.
check "FILE.txt saved" waitfor 30 test -e "$saved"
check "FILE.txt bytes" same "$(hex "$saved")" "$(hex "$work/want.txt")"
check "dropped file unchanged" cmp -s "$dropped" "$work/BORDER.S"

# The window showing the decoded listing, frame included, for the README; byte for byte
# the same from one run to the next.
screenshot_window "$screenshot"
check "screenshot" test -s "$screenshot"

# A name that is not UTF-8, as old disks and archives hold them, with characters that URLs
# escape: dragged by its bytes, decoded, shown and saved beside itself.
odd=$work/files/$(printf 'caf\xe9 #1%%.s')
printf '\x05\x00CAFE\x0a\xb3\x80,1\x00\xff\xff' > "$odd"
check "Latin-1 name: drag answered copy" same "$(drag "$drag_source" $view_x $view_y --files "$odd")" copy
check "Latin-1 name: FILE.txt saved" waitfor 30 test -e "$odd.txt"
check "Latin-1 name: FILE.txt bytes" same "$(hex "$odd.txt")" "$(hex <(printf '5 CAFE\tLD A,1\r\n\r\n'))"
# What the view shows, copied from it as a user would.
printf '5 CAFE\tLD A,1\n' > "$work/cafe.shown"
check "Latin-1 name: its text shown" waitfor 120 copied_is $view_x $view_y "$work/cafe.shown"

# Refused: dragged text, a source that may only move the file, files over a box. Nothing
# is saved again, and the file stays where it is.
rm -f "$saved"
check "text drag refused" same "$(drag "$drag_source" $view_x $view_y --actions copy,move --text 'LD A,1')" none
check "move-only drag refused" same "$(drag "$drag_source" $view_x $view_y --actions move --files "$dropped")" none
check "drag over AutoSaveBox refused" same "$(drag "$drag_source" $((x + 160)) $((y + 7)) --actions copy --files "$dropped")" none
check "URL with an escaped NUL refused" same "$(drag "$drag_source" $view_x $view_y --uri-list "file://$dropped%00.S")" none
check "refused drags saved nothing" refused_left_nothing "$drag_source" $view_x $view_y "$saved"
check "refused drags left the file" cmp -s "$dropped" "$work/BORDER.S"

check_several_items "$drag_source" $view_x $view_y "$dropped" "$saved" "$work/want.txt"
check_shift_held_drag "$drag_source" $view_x $view_y "$dropped" "$work/BORDER.S" "$saved"
check_close_request "$wid" "$app_pid"

finish "end to end"
