# Shared by the shell tests: a private work folder, checks that count, and a desktop of
# the test's own (Xvfb, optionally managed by openbox). Source it; it sets `work`.
# shellcheck shell=bash

work=$(mktemp -d)
pids=()
# The build's own programs start through its emulator where they cannot run here: ctest
# hands the tests that start several of them Z80_EMULATOR (CMAKE_CROSSCOMPILING_EMULATOR,
# cmake/arm64-run.sh in the arm64 build); unset in a native build.
emulator=()
[ -z "${Z80_EMULATOR:-}" ] || emulator=("$Z80_EMULATOR")
failures=0 passes=0

cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  chmod -R u+rwx "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

check() {  # check NAME CONDITION...
  local name=$1; shift
  if "$@"; then passes=$((passes + 1)); else echo "FAIL: $name" >&2; failures=$((failures + 1)); fi
}
same() { [ "$1" = "$2" ] || { printf '  got:  %q\n  want: %q\n' "$1" "$2" >&2; return 1; }; }
near() { local d=$(($1 - $2)); [ "${d#-}" -le "$3" ] || { echo "  $1 is not within $3 of $2" >&2; return 1; }; }
hex() { od -An -tx1 -v "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }
absent() { [ ! -e "$1" ]; }
# Every entry of a folder in name order, with what it is: a file's bytes (in hex, or its
# size and checksum when large), a folder, or a link's target. One comparison then shows
# any file changed, added or left behind.
listing() {  # listing FOLDER
  local entry path
  while IFS= read -r entry; do
    path=$1/$entry
    if [ -L "$path" ]; then echo "$entry -> $(readlink "$path")"
    elif [ -d "$path" ]; then echo "$entry/"
    elif [ "$(wc -c < "$path")" -gt 64 ]; then echo "$entry: $(cksum < "$path")"
    else echo "$entry: $(hex "$path")"; fi
  done < <(cd "$1" && LC_ALL=C ls -A)
}
gone() { ! kill -0 "$1" 2>/dev/null; }
waitfor() {  # waitfor SECONDS CONDITION...: polls every 0.1 s, until SECONDS have passed
  local until=$((${EPOCHREALTIME//[.,]/} + $1 * 1000000)); shift
  until "$@"; do
    [ "${EPOCHREALTIME//[.,]/}" -lt "$until" ] || return 1
    sleep 0.1
  done
}

# Prints the tally and gives the exit code of the whole test.
finish() {  # finish NAME
  echo "$1: $passes passed, $failures failed"
  [ "$failures" -eq 0 ]
}

# start_desktop [--window-manager]: an X server of the test's own, 1024x768. Xvfb picks a
# free display number, so parallel runs do not collide. openbox runs its startup command
# once it manages windows; a window mapped earlier may never be managed.
start_desktop() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
  pids+=($!)
  waitfor 10 test -s "$work/display" || { echo "FAIL: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
  unset WAYLAND_DISPLAY QT_QPA_PLATFORM
  [ "${1:-}" = --window-manager ] || return 0
  openbox --startup "touch $work/wm-ready" > "$work/openbox.log" 2>&1 &
  pids+=($!)
  waitfor 10 test -e "$work/wm-ready" || { echo "FAIL: openbox did not start" >&2; exit 1; }
}

# A tokenised listing, lines 10 to 90, and the text it decodes to with and without line
# numbers (as saved: one more line end at the end).
write_border_source() {  # write_border_source FILE
  printf '\x0a\x00BORDER\x0a\xa0254\x00\x14\x00\x0a\xbf32768\x00\x1e\x00START\x0a\xb3\xa5,MESSAGE\x00\x28\x00\x0a\xb3\x86,8\x00\x32\x00LOOP\x0a\xb3\x80,\x86\x00\x3c\x00\x0a\xc2(BORDER),\x80\x00\x46\x00\x0a\x9cLOOP\x00\x50\x00\x0a\xcc\x00\x5a\x00MESSAGE\x0a\x97"HELLO"\x00\xff\xff' > "$1"
}
border_lines=(10 20 30 40 50 60 70 80 90)
border_texts=('BORDER\tEQU 254' '\tORG 32768' 'START\tLD HL,MESSAGE' '\tLD B,8' 'LOOP\tLD A,B'
              '\tOUT (BORDER),A' '\tDJNZ LOOP' '\tRET' 'MESSAGE\tDM "HELLO"')
write_border_text() {  # write_border_text FILE [--line-numbers]
  local i out=
  for i in "${!border_texts[@]}"; do
    [ "${2:-}" = --line-numbers ] && out+="${border_lines[i]} "
    out+="${border_texts[i]}\r\n"
  done
  printf "$out\r\n" > "$1"
}

# drag DRAG_SOURCE TARGET_X TARGET_Y DRAG_SOURCE_ARGS...: a drag from the source's window,
# far from the target, with the mouse driven as a user would; prints the action the
# target answered. Over the target it moves on, and drops, only once the target has
# answered where the pointer is (XdndStatus), however slow the target. A drag that did not
# start (the source not up, the press not taken) is made again, with the reason printed;
# nothing was dropped then. DRAG_PAUSE adds a pause over the target after each answer;
# DRAG_DROP_TIME names a file that gets the moment of the drop (seconds since 1970).
drag() {
  local source=$1 tx=$2 ty=$3 attempt spid=; shift 3
  for attempt in 1 2 3 4 5; do
    drag_press "$source" "$@" && { spid=$drag_pid; break; }
    echo "drag did not start, made again (attempt $attempt): $drag_why" >&2
  done
  [ -n "$spid" ] || { echo "drag did not start in 5 attempts" >&2; echo "did not start"; return; }
  xdotool mousemove 88 58 mousemove 96 66 mousemove 104 74 mousemove 112 82 mousemove 120 90
  drag_answered_over "$tx" "$ty"
  drag_answered_over $((tx + 4)) $((ty + 3))
  xdotool mouseup 1
  [ -z "${DRAG_DROP_TIME:-}" ] || date +%s.%N > "$DRAG_DROP_TIME"
  # The source serves the data until the target has fetched it, 5 s at most.
  waitfor 60 gone "$spid" || { echo "drag source still running after its drop" >&2; kill "$spid"; }
  wait "$spid" 2>/dev/null
  dropped_as "$work/drag.out"
}
# The action a drag source printed for its drop (its other lines come before and after it).
dropped_as() { grep -xE 'copy|move|link|none|timeout' "$1" | tail -n1; }
# Starts the source and presses the mouse on it; sets drag_pid once it drags, or else, with
# status 1, drag_why (the source ended, and the press let go).
drag_pid='' drag_why=''
drag_press() {  # drag_press DRAG_SOURCE DRAG_SOURCE_ARGS...
  local source=$1; shift
  : > "$work/drag.out"
  "${emulator[@]}" "$source" --at 20,20 --size 120x60 --timeout 300 "$@" > "$work/drag.out" 2> "$work/drag.err" &
  drag_pid=$!
  if ! waitfor 60 grep -q '^ready' "$work/drag.out"; then
    drag_why="the source showed no window within 60 s"
  else
    xdotool mousemove 80 50 mousedown 1
    waitfor 30 grep -q '^dragging' "$work/drag.out" && return 0
    drag_why="the press was not taken within 30 s; under the pointer: $(xdotool getmouselocation 2>&1)"
    xdotool mouseup 1
  fi
  kill "$drag_pid" 2>/dev/null; wait "$drag_pid" 2>/dev/null
  drag_why+="; the source said: $(tr '\n' ' ' < "$work/drag.out")$(tail -n 3 "$work/drag.err" | tr '\n' ' ')"
  return 1
}
# Moves the dragged pointer to X Y and waits until the target has answered there: a drop
# target answers each position it is sent (30 s at most, and then drops anyway, saying so).
# SOURCE_OUTPUT: what the drag source prints (default: that of drag).
drag_answered_over() {  # drag_answered_over X Y [SOURCE_OUTPUT]
  local out=${3:-$work/drag.out} before
  before=$(lines_in '^status' "$out")
  xdotool mousemove "$1" "$2"
  waitfor 30 more_lines_in '^status' "$out" "$before" ||
    echo "drag: no answer from the target at $1,$2 within 30 s" >&2
  [ -z "${DRAG_PAUSE:-}" ] || sleep "$DRAG_PAUSE"
}
lines_in() { grep -c "$1" "$2"; }  # lines_in PATTERN FILE: how many lines match
more_lines_in() { [ "$(lines_in "$1" "$2")" -gt "$3" ]; }  # more_lines_in PATTERN FILE COUNT

# Shift held over the window: a file manager's "move", which must still be answered copy,
# saved again, and leave the dropped file where it is.
check_shift_held_drag() {  # DRAG_SOURCE X Y DROPPED ORIGINAL SAVED
  local answer
  xdotool keydown shift
  answer=$(drag "$1" "$2" "$3" --actions copy,move,link --files "$4")
  xdotool keyup shift
  check "Shift held: still copy" same "$answer" copy
  check "Shift held: saved again" waitfor 60 test -e "$6"
  check "Shift held: file not moved" cmp -s "$4" "$5"
}

# Alt+F4: the window manager's close request (WM_DELETE_WINDOW) ends the program with 0,
# within SECONDS (default 15). The keys go once the window manager has made the window the
# active one, which is the one they close.
check_close_request() {  # WINDOW_ID PID [SECONDS]
  request_close "$1"
  check_ended "close request" "$2" "${3:-15}"
}
request_close() {  # request_close WINDOW_ID
  xdotool windowactivate --sync "$1" 2>/dev/null
  waitfor 30 window_active "$1" ||
    echo "the window manager did not make the window active within 30 s" >&2
  xdotool key alt+F4
}
window_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }

# The program (a child of this shell) ends within SECONDS, with exit code 0.
check_ended() {  # NAME PID SECONDS
  local rc
  if waitfor "$3" gone "$2"; then
    wait "$2"; rc=$?
    check "$1: exit 0" same "$rc" 0
  else
    check "$1: ended within $3 s" false
  fi
}

# pick_drag_source CANDIDATE[:CANDIDATE...]: sets drag_source to the first that exists,
# or ends the test as skipped (77) when none does.
pick_drag_source() {
  local candidate candidates
  drag_source=
  IFS=: read -ra candidates <<< "$1"
  for candidate in "${candidates[@]}"; do
    [ -n "$candidate" ] && [ -x "$candidate" ] && { drag_source=$candidate; return; }
  done
  echo "SKIPPED: no drag source built; looked for: ${candidates[*]}." \
       "The linux preset builds it (cmake --preset linux && cmake --build --preset linux)," \
       "or on its own: cmake -S tests/qt/drag_source -B build/drag_source &&" \
       "cmake --build build/drag_source" >&2
  exit 77
}

# start_window COMMAND...: starts the program (e.g. WINE_RUN z80recode.exe) and waits for
# its window, framed by the window manager if one runs and in the same place for a second
# (a window may move itself once it knows its frame); sets app_pid, wid, and x and y, the
# client area's place on the screen.
start_window() {
  "$@" > "$work/app.out" 2> "$work/app.err" &
  app_pid=$!
  pids+=("$app_pid")
  wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^dragdrop to recode$' | head -n1)
  if [ -z "$wid" ]; then
    echo "FAIL: no window within 60 s" >&2; cat "$work/app.err" >&2
    if gone "$app_pid"; then
      wait "$app_pid"
      echo "the program has ended, with exit status $?" >&2
    fi
    [ ! -e "$work/openbox.log" ] || cat "$work/openbox.log" >&2
    exit 1
  fi
  settled_place='' settled_polls=0
  waitfor 60 window_settled || { echo "FAIL: the window was not framed, or kept moving" >&2; exit 1; }
}
window_place() {  # the client area's upper left corner, "X Y"
  xwininfo -id "$wid" | sed -n 's/.*Absolute upper-left [XY]: *//p' | tr '\n' ' '
}
window_settled() {
  if [ -e "$work/wm-ready" ]; then
    xprop -id "$wid" _NET_FRAME_EXTENTS | grep -q = || return 1
  fi
  local place
  place=$(window_place)
  if [ "$place" = "$settled_place" ]; then
    settled_polls=$((settled_polls + 1))
  else
    settled_place=$place settled_polls=0
  fi
  [ "$settled_polls" -ge 10 ] && read -r x y <<< "$place"
}

# screenshot_window FILE: the window with its frame (set by start_window), without dates,
# so that the same look gives the same bytes. Taken again until two in a row are the same,
# FILE as it was counting as the first (the view painted as last time), for some seconds
# at most, after which the last is kept.
screenshot_window() {  # screenshot_window FILE
  local fl fr ft fb shots=0
  read -r fl fr ft fb < <(xprop -id "$wid" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  mkdir -p "$(dirname "$1")"
  [ ! -e "$1" ] || cp "$1" "$work/shot-before.png"
  until import -window root -crop "$((400 + fl + fr))x$((210 + ft + fb))+$((x - fl))+$((y - ft))" \
          +repage -strip -define png:exclude-chunks=date,time "$work/shot.png" &&
        cmp -s "$work/shot.png" "$work/shot-before.png"; do
    shots=$((shots + 1)); [ "$shots" -lt 50 ] || break
    mv "$work/shot.png" "$work/shot-before.png"
    sleep 0.2
  done
  cp "$work/shot.png" "$1"
}

# copy_view VIEW_X VIEW_Y: the view's whole text as a user copies it (a click in it,
# Ctrl+A, Ctrl+C), read from the clipboard into $work/copied with the test's
# clipboard_text program. The window takes the keys in its own time: a caller polls,
# copying again until it sees what it waits for.
copy_view() {
  xdotool mousemove "$1" "$2" click 1 key ctrl+a ctrl+c
  "${emulator[@]}" "$clipboard_text" > "$work/copied" 2> /dev/null
}
copied_is() {  # copied_is VIEW_X VIEW_Y FILE
  copy_view "$1" "$2" && cmp -s "$work/copied" "$3"
}

# The file: URL of a path, every byte but the unreserved ones and '/' escaped.
file_url() {  # file_url PATH
  python3 -c 'import os, sys, urllib.parse
print("file://" + urllib.parse.quote_from_bytes(os.fsencode(sys.argv[1])))' "$1"
}

# Several items dragged at once, as a URL list: the first, a local file, is decoded and
# saved whatever follows it; a list whose first item names no local file is refused and
# changes nothing, unless the desktop hands the window only the local files' paths (give
# FIRST_NOT_A_FILE as copy then: the file is the first item the window sees).
check_several_items() {  # DRAG_SOURCE X Y DROPPED SAVED WANTED_SAVE [FIRST_NOT_A_FILE]
  local url i what list want answer crlf=$'\r\n'
  url=$(file_url "$4")
  # Rows of three: what, the URL list, the answer.
  local rows=(
    "then another scheme" "$url${crlf}smb://server/share/x.S$crlf" copy
    "then a name holding a line feed" "$url${crlf}$(file_url "$(dirname "$4")")/A%0AB.S" copy
    "then a remote URL and a local file" "$url${crlf}https://example.org/B.S${crlf}file:///B.S" copy
    "another scheme first" "smb://server/share/x.S${crlf}$url" "${7:-none}"
  )
  for ((i = 0; i < ${#rows[@]}; i += 3)); do
    what=${rows[i]} list=${rows[i + 1]} want=${rows[i + 2]}
    rm -f "$5"
    answer=$(drag "$1" "$2" "$3" --actions copy,move --uri-list "$list")
    check "several items, $what: answered $want" same "$answer" "$want"
    if [ "$want" = copy ]; then
      # Saved whole or not at all: the name comes with the last byte.
      check "several items, $what: first saved" waitfor 60 test -e "$5"
      check "several items, $what: its bytes" cmp -s "$5" "$6"
    else
      check "several items, $what: nothing saved" refused_left_nothing "$1" "$2" "$3" "$5"
    fi
  done
}

# After a refused drop, nothing saved: AutoSave on, a drop of a small source of its own
# follows, and once its FILE.txt is there every drop made before it has been handled
# (the window takes drops in the order they come), so SAVED must still be absent.
refused_left_nothing() {  # refused_left_nothing DRAG_SOURCE X Y SAVED
  local marker=$work/marker-$passes-$failures.S answer
  write_border_source "$marker"
  answer=$(drag "$1" "$2" "$3" --files "$marker")
  [ "$answer" = copy ] || { echo "  the drop after it answered $answer" >&2; return 1; }
  waitfor 60 test -e "$marker.txt" || { echo "  the drop after it was not saved" >&2; return 1; }
  rm -f "$marker" "$marker.txt"
  absent "$4"
}
