#!/usr/bin/env bash
# The real program on a real X server (Xvfb, with openbox as window manager): real clicks,
# real XDND drags from another process (drag_source) and a real close request.
# usage: end_to_end_test.sh Z80RECODE DRAG_SOURCE SCREENSHOT.png
set -u
app=$1 drag_source=$2 screenshot=$3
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

# Without a desktop the program says so and names the fix, with exit code 1.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$app" > /dev/null 2> "$work/err"; rc=$?
check "no display: exit 1" same "$rc" 1
check "no display: says so" grep -q "no desktop to open a window on.*xvfb-run" "$work/err"
env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:31999 "$app" > /dev/null 2> "$work/err"; rc=$?
check "unreachable display: exit 1" same "$rc" 1
check "unreachable display: says so" grep -q "cannot open a window.*xvfb-run" "$work/err"

# A display of our own: Xvfb picks a free number, so parallel runs do not collide.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
pids+=($!)
waitfor 10 test -s "$work/display" || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
# openbox runs its startup command once it manages windows; a window mapped earlier may
# never be managed.
openbox --startup "touch $work/wm-ready" > "$work/openbox.log" 2>&1 &
pids+=($!)
waitfor 10 test -e "$work/wm-ready" || { echo "FAIL: openbox did not start" >&2; exit 1; }

# A tokenised listing, line 10 to 90; it is dropped as a copy, never the original.
mkdir "$work/files"
printf '\x0a\x00BORDER\x0a\xa0254\x00\x14\x00\x0a\xbf32768\x00\x1e\x00START\x0a\xb3\xa5,MESSAGE\x00\x28\x00\x0a\xb3\x86,8\x00\x32\x00LOOP\x0a\xb3\x80,\x86\x00\x3c\x00\x0a\xc2(BORDER),\x80\x00\x46\x00\x0a\x9cLOOP\x00\x50\x00\x0a\xcc\x00\x5a\x00MESSAGE\x0a\x97"HELLO"\x00\xff\xff' > "$work/BORDER.S"
cp "$work/BORDER.S" "$work/files/BORDER.S"
dropped=$work/files/BORDER.S saved=$work/files/BORDER.S.txt
printf '10 BORDER\tEQU 254\r\n20 \tORG 32768\r\n30 START\tLD HL,MESSAGE\r\n40 \tLD B,8\r\n50 LOOP\tLD A,B\r\n60 \tOUT (BORDER),A\r\n70 \tDJNZ LOOP\r\n80 \tRET\r\n90 MESSAGE\tDM "HELLO"\r\n\r\n' > "$work/want.txt"

"$app" > "$work/app.out" 2> "$work/app.err" &
app_pid=$!
pids+=("$app_pid")
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^dragdrop to recode$' | head -n1)
[ -n "$wid" ] || {
  echo "FAIL: no window" >&2; cat "$work/app.err" >&2
  xwininfo -root -tree | grep -i drag >&2; kill -0 "$app_pid" && echo "program still running" >&2
  cat "$work/openbox.log" >&2; jobs -l >&2
  exit 1
}
sleep 0.5  # the window manager frames it, and the window centres itself in the frame

info=$(xwininfo -id "$wid")
x=$(sed -n 's/.*Absolute upper-left X: *//p' <<< "$info")
y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<< "$info")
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

# drag TARGET_X TARGET_Y DRAG_SOURCE_ARGS...: a drag from the source's window, far from the
# target, with the mouse driven as a user would; prints the action the target answered.
drag() {
  local tx=$1 ty=$2; shift 2
  "$drag_source" --at 20,20 --size 120x60 --timeout 20 "$@" > "$work/drag.out" 2> "$work/drag.err" &
  local spid=$!
  waitfor 10 grep -q '^ready' "$work/drag.out" || { echo "drag source did not start" >&2; kill $spid; return; }
  xdotool mousemove 80 50; sleep 0.2
  xdotool mousedown 1
  waitfor 10 grep -q '^dragging' "$work/drag.out" || echo "drag did not start" >&2
  for step in 1 2 3 4 5; do xdotool mousemove $((80 + step * 8)) $((50 + step * 8)); sleep 0.05; done
  xdotool mousemove "$tx" "$ty"; sleep 0.3
  xdotool mousemove $((tx + 4)) $((ty + 3)); sleep 0.3
  xdotool mouseup 1
  waitfor 10 gone "$spid" || kill "$spid"
  wait "$spid" 2>/dev/null
  tail -n1 "$work/drag.out"
}
view_x=$((x + 200)) view_y=$((y + 110))

# Real clicks tick both boxes; the next drop is numbered and saved.
xdotool mousemove $((x + 40)) $((y + 7)) click 1; sleep 0.2
xdotool mousemove $((x + 160)) $((y + 7)) click 1; sleep 0.2

check "file drag answered copy" same "$(drag $view_x $view_y --actions copy,move,link --files "$dropped")" copy
check "FILE.txt saved" waitfor 5 test -e "$saved"
sleep 0.3
check "FILE.txt bytes" same "$(hex "$saved")" "$(hex "$work/want.txt")"
check "dropped file unchanged" cmp -s "$dropped" "$work/BORDER.S"

# The window showing the decoded listing, frame included, for the README.
mkdir -p "$(dirname "$screenshot")"
# Without its dates the file stays byte for byte the same from one run to the next.
import -window root -crop "${fw}x${fh}+$((x - fl))+$((y - ft))" +repage -strip \
  -define png:exclude-chunks=date,time "$screenshot"
check "screenshot" test -s "$screenshot"

# Refused: dragged text, a source that may only move the file, files over a box. Nothing
# is saved again, and the file stays where it is.
rm -f "$saved"
check "text drag refused" same "$(drag $view_x $view_y --actions copy,move --text 'LD A,1')" none
check "move-only drag refused" same "$(drag $view_x $view_y --actions move --files "$dropped")" none
check "drag over AutoSaveBox refused" same "$(drag $((x + 160)) $((y + 7)) --actions copy --files "$dropped")" none
check "refused drags saved nothing" absent "$saved"
check "refused drags left the file" cmp -s "$dropped" "$work/BORDER.S"

# Shift held over the window: a file manager's "move", still answered copy.
xdotool keydown shift
answer=$(drag $view_x $view_y --actions copy,move,link --files "$dropped")
xdotool keyup shift
check "Shift held: still copy" same "$answer" copy
check "Shift held: saved again" waitfor 5 test -e "$saved"
check "Shift held: file not moved" cmp -s "$dropped" "$work/BORDER.S"

# Alt+F4: the window manager's close request (WM_DELETE_WINDOW) ends the program with 0.
xdotool windowactivate --sync "$wid" 2>/dev/null; sleep 0.2
xdotool key alt+F4
if waitfor 10 gone "$app_pid"; then
  wait "$app_pid"; rc=$?
  check "close request: exit 0" same "$rc" 0
else
  check "close request ends the program" false
fi

echo "end to end: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
