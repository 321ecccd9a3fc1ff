#!/usr/bin/env bash
# z80recode.exe under Wine on a real X server (Xvfb, with openbox as window manager): a
# real XDND drag from another process (the project's drag_source, a Linux program, which
# Wine hands to the OLE drop target), real clicks, a real close request.
# usage: end_to_end_test.sh WINE_RUN Z80RECODE.exe DRAG_SOURCE[:DRAG_SOURCE...] SCREENSHOT.png
# The first DRAG_SOURCE that exists is used; exits with 77 (skipped) when none does.
set -u
wine_run=$1 app=$2 drag_sources=$3 screenshot=$4
drag_source=
IFS=: read -ra candidates <<< "$drag_sources"
for candidate in "${candidates[@]}"; do
  [ -n "$candidate" ] && [ -x "$candidate" ] && { drag_source=$candidate; break; }
done
if [ -z "$drag_source" ]; then
  echo "SKIPPED: no drag source built; looked for: ${candidates[*]}." \
       "The linux preset builds it (cmake --preset linux && cmake --build --preset linux)," \
       "or on its own: cmake -S tests/qt/drag_source -B build/drag_source &&" \
       "cmake --build build/drag_source" >&2
  exit 77
fi
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0 passes=0

check() {  # check NAME CONDITION...
  local name=$1; shift
  if "$@"; then passes=$((passes + 1)); else echo "FAIL: $name" >&2; failures=$((failures + 1)); fi
}
same() { [ "$1" = "$2" ] || { printf '  got:  %q\n  want: %q\n' "$1" "$2" >&2; return 1; }; }
near() { local d=$(($1 - $2)); [ "${d#-}" -le "$3" ] || { echo "  $1 is not within $3 of $2" >&2; return 1; }; }
hex() { od -An -tx1 -v "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }
absent() { [ ! -e "$1" ]; }
waitfor() {  # waitfor SECONDS CONDITION...: polls every 0.1 s
  local tries=$(($1 * 10)); shift
  until "$@"; do
    tries=$((tries - 1)); [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}
gone() { ! kill -0 "$1" 2>/dev/null; }

# A display of our own: Xvfb picks a free number, so parallel runs do not collide.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
pids+=($!)
waitfor 10 test -s "$work/display" || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
openbox --startup "touch $work/wm-ready" > "$work/openbox.log" 2>&1 &
pids+=($!)
waitfor 10 test -e "$work/wm-ready" || { echo "FAIL: openbox did not start" >&2; exit 1; }

# A tokenised listing, lines 10 to 90, with a name outside the ANSI code page; it is
# dropped as a copy, never the original.
mkdir "$work/files"
printf '\x0a\x00BORDER\x0a\xa0254\x00\x14\x00\x0a\xbf32768\x00\x1e\x00START\x0a\xb3\xa5,MESSAGE\x00\x28\x00\x0a\xb3\x86,8\x00\x32\x00LOOP\x0a\xb3\x80,\x86\x00\x3c\x00\x0a\xc2(BORDER),\x80\x00\x46\x00\x0a\x9cLOOP\x00\x50\x00\x0a\xcc\x00\x5a\x00MESSAGE\x0a\x97"HELLO"\x00\xff\xff' > "$work/BORDER.S"
dropped="$work/files/Bj$(printf '\xc3\xb6')rn BORDER.S"
cp "$work/BORDER.S" "$dropped"
saved=$dropped.txt
printf 'BORDER\tEQU 254\r\n\tORG 32768\r\nSTART\tLD HL,MESSAGE\r\n\tLD B,8\r\nLOOP\tLD A,B\r\n\tOUT (BORDER),A\r\n\tDJNZ LOOP\r\n\tRET\r\nMESSAGE\tDM "HELLO"\r\n\r\n' > "$work/want.txt"

"$wine_run" "$app" > "$work/app.out" 2> "$work/app.err" &
app_pid=$!
pids+=("$app_pid")
wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^dragdrop to recode$' | head -n1)
[ -n "$wid" ] || { echo "FAIL: no window" >&2; cat "$work/app.err" >&2; exit 1; }
sleep 1  # framed by the window manager, and the controls drawn

# The X window is the client area; openbox draws the frame around it.
info=$(xwininfo -id "$wid")
x=$(sed -n 's/.*Absolute upper-left X: *//p' <<< "$info")
y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<< "$info")
check "client area 400x210" same "$(sed -n 's/.*Width: *//p' <<< "$info")x$(sed -n 's/.*Height: *//p' <<< "$info")" 400x210
# Centred by Windows' frame sizes, which differ a little from openbox's.
check "centred across" near $((x + 200)) 512 4
check "centred down" near $((y + 105)) 384 20
check "fixed size" grep -q "program specified maximum size: 400 by 210" <(xprop -id "$wid" WM_NORMAL_HINTS)
check "icon" grep -q "Icon (32 x 32)" <(xprop -id "$wid" _NET_WM_ICON)

# drag TARGET_X TARGET_Y DRAG_SOURCE_ARGS...: a drag from the source's window, far from the
# target, with the mouse driven as a user would; prints the action the target answered.
drag() {
  local tx=$1 ty=$2; shift 2
  "$drag_source" --at 20,20 --size 120x60 --timeout 30 "$@" > "$work/drag.out" 2> "$work/drag.err" &
  local spid=$!
  waitfor 10 grep -q '^ready' "$work/drag.out" || { echo "drag source did not start" >&2; kill $spid; return; }
  xdotool mousemove 80 50; sleep 0.2
  xdotool mousedown 1; sleep 0.2
  for step in 1 2 3 4 5; do xdotool mousemove $((80 + step * 8)) $((50 + step * 8)); sleep 0.05; done
  xdotool mousemove "$tx" "$ty"; sleep 0.5
  xdotool mousemove $((tx + 4)) $((ty + 3)); sleep 0.5
  xdotool mouseup 1
  waitfor 15 gone "$spid" || kill "$spid"
  wait "$spid" 2>/dev/null
  tail -n1 "$work/drag.out"
}
view_x=$((x + 200)) view_y=$((y + 110))

# A real click ticks AutoSave; the next drop is saved beside the dropped file.
xdotool mousemove $((x + 160)) $((y + 7)) click 1; sleep 0.5
check "file drag answered copy" same "$(drag $view_x $view_y --actions copy,move,link --files "$dropped")" copy
check "FILE.txt saved" waitfor 10 test -e "$saved"
sleep 0.5
check "FILE.txt bytes" same "$(hex "$saved")" "$(hex "$work/want.txt")"
check "dropped file unchanged" cmp -s "$dropped" "$work/BORDER.S"

# The window showing the decoded listing, frame included.
sleep 0.5
read -r fl fr ft fb < <(xprop -id "$wid" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
mkdir -p "$(dirname "$screenshot")"
import -window root -crop "$((400 + fl + fr))x$((210 + ft + fb))+$((x - fl))+$((y - ft))" +repage \
  "$screenshot"
check "screenshot" test -s "$screenshot"

# Refused: dragged text, files over a box. (A source that may only move the file is
# refused by the drop target, but not here: Wine's bridge from XDND to OLE offers the
# target copy whatever the XDND source allows; the window tests cover that case.)
rm -f "$saved"
check "text drag refused" same "$(drag $view_x $view_y --actions copy,move --text 'LD A,1')" none
check "drag over AutoSaveBox refused" same "$(drag $((x + 160)) $((y + 7)) --actions copy --files "$dropped")" none
check "refused drags saved nothing" absent "$saved"
check "refused drags left the file" cmp -s "$dropped" "$work/BORDER.S"

# Shift held over the window: a file manager's "move", still answered copy, and the file
# stays where it is.
xdotool keydown shift
answer=$(drag $view_x $view_y --actions copy,move,link --files "$dropped")
xdotool keyup shift
check "Shift held: still copy" same "$answer" copy
check "Shift held: saved again" waitfor 10 test -e "$saved"
check "Shift held: file not moved" cmp -s "$dropped" "$work/BORDER.S"

# Alt+F4: the window manager's close request ends the program with exit code 0.
xdotool windowactivate --sync "$wid" 2>/dev/null; sleep 0.3
xdotool key alt+F4
if waitfor 15 gone "$app_pid"; then
  wait "$app_pid"; rc=$?
  check "close request: exit 0" same "$rc" 0
else
  check "close request ends the program" false
fi

echo "end to end: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
