#!/usr/bin/env bash
# z80recode.exe under Wine on a real X server (Xvfb, with openbox as window manager): a
# real XDND drag from another process (the project's drag_source, a Linux program, which
# Wine hands to the OLE drop target), real clicks, a real close request.
# usage: end_to_end_test.sh WINE_RUN Z80RECODE.exe DRAG_SOURCE[:DRAG_SOURCE...] SCREENSHOT.png
# The first DRAG_SOURCE that exists is used; exits with 77 (skipped) when none does.
set -u
wine_run=$1 app=$2 drag_sources=$3 screenshot=$4
source "$(dirname "$0")/../support/test_lib.sh"
pick_drag_source "$drag_sources"

start_desktop --window-manager

# A tokenised listing with a name outside the ANSI code page; it is dropped as a copy,
# never the original.
mkdir "$work/files"
write_border_source "$work/BORDER.S"
dropped="$work/files/Bj$(printf '\xc3\xb6')rn BORDER.S"
cp "$work/BORDER.S" "$dropped"
saved=$dropped.txt
write_border_text "$work/want.txt"

start_window "$wine_run" "$app"
# The X window is the client area; openbox draws the frame around it.
info=$(xwininfo -id "$wid")
check "client area 400x210" same "$(sed -n 's/.*Width: *//p' <<< "$info")x$(sed -n 's/.*Height: *//p' <<< "$info")" 400x210
# Centred by Windows' frame sizes, which differ a little from openbox's.
check "centred across" near $((x + 200)) 512 4
check "centred down" near $((y + 105)) 384 20
check "fixed size" grep -q "program specified maximum size: 400 by 210" <(xprop -id "$wid" WM_NORMAL_HINTS)
check "icon" grep -q "Icon (32 x 32)" <(xprop -id "$wid" _NET_WM_ICON)

view_x=$((x + 200)) view_y=$((y + 110))

# A real click ticks AutoSave; the next drop is saved beside the dropped file.
xdotool mousemove $((x + 160)) $((y + 7)) click 1
check "file drag answered copy" same "$(drag "$drag_source" $view_x $view_y --actions copy,move,link --files "$dropped")" copy
# Saved whole or not at all: the name comes with the last byte.
check "FILE.txt saved" waitfor 30 test -e "$saved"
check "FILE.txt bytes" same "$(hex "$saved")" "$(hex "$work/want.txt")"
check "dropped file unchanged" cmp -s "$dropped" "$work/BORDER.S"

# The window showing the decoded listing, frame included.
screenshot_window "$screenshot"
check "screenshot" test -s "$screenshot"

# Refused: dragged text, files over a box. (A source that may only move the file is
# refused by the drop target, but not here: Wine's bridge from XDND to OLE offers the
# target copy whatever the XDND source allows; the window tests cover that case.)
rm -f "$saved"
check "text drag refused" same "$(drag "$drag_source" $view_x $view_y --actions copy,move --text 'LD A,1')" none
check "drag over AutoSaveBox refused" same "$(drag "$drag_source" $((x + 160)) $((y + 7)) --actions copy --files "$dropped")" none
check "refused drags saved nothing" refused_left_nothing "$drag_source" $view_x $view_y "$saved"
check "refused drags left the file" cmp -s "$dropped" "$work/BORDER.S"

# Wine's bridge from XDND to OLE puts only the file: URLs' paths into CF_HDROP, so a list
# that starts with another scheme reaches the window with the local file first.
check_several_items "$drag_source" $view_x $view_y "$dropped" "$saved" "$work/want.txt" copy
check_shift_held_drag "$drag_source" $view_x $view_y "$dropped" "$work/BORDER.S" "$saved"
check_close_request "$wid" "$app_pid"

finish "end to end"
