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
waitfor() {  # waitfor SECONDS CONDITION...: polls every 0.1 s
  local tries=$(($1 * 10)); shift
  until "$@"; do
    tries=$((tries - 1)); [ "$tries" -gt 0 ] || return 1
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
# target answered. DRAG_PAUSE sets the pauses over the target (slower targets need more);
# DRAG_DROP_TIME names a file that gets the moment of the drop (seconds since 1970).
drag() {
  local source=$1 tx=$2 ty=$3 pause=${DRAG_PAUSE:-0.3}; shift 3
  "${emulator[@]}" "$source" --at 20,20 --size 120x60 --timeout 30 "$@" > "$work/drag.out" 2> "$work/drag.err" &
  local spid=$!
  waitfor 10 grep -q '^ready' "$work/drag.out" || { echo "drag source did not start" >&2; kill $spid; return; }
  xdotool mousemove 80 50; sleep 0.2
  xdotool mousedown 1
  waitfor 10 grep -q '^dragging' "$work/drag.out" || echo "drag did not start" >&2
  for step in 1 2 3 4 5; do xdotool mousemove $((80 + step * 8)) $((50 + step * 8)); sleep 0.05; done
  xdotool mousemove "$tx" "$ty"; sleep "$pause"
  xdotool mousemove $((tx + 4)) $((ty + 3)); sleep "$pause"
  xdotool mouseup 1
  [ -z "${DRAG_DROP_TIME:-}" ] || date +%s.%N > "$DRAG_DROP_TIME"
  waitfor 15 gone "$spid" || kill "$spid"
  wait "$spid" 2>/dev/null
  tail -n1 "$work/drag.out"
}

# Shift held over the window: a file manager's "move", which must still be answered copy,
# saved again, and leave the dropped file where it is.
check_shift_held_drag() {  # DRAG_SOURCE X Y DROPPED ORIGINAL SAVED
  local answer
  xdotool keydown shift
  answer=$(drag "$1" "$2" "$3" --actions copy,move,link --files "$4")
  xdotool keyup shift
  check "Shift held: still copy" same "$answer" copy
  check "Shift held: saved again" waitfor 10 test -e "$6"
  check "Shift held: file not moved" cmp -s "$4" "$5"
}

# Alt+F4: the window manager's close request (WM_DELETE_WINDOW) ends the program with 0,
# within SECONDS (default 15).
check_close_request() {  # WINDOW_ID PID [SECONDS]
  xdotool windowactivate --sync "$1" 2>/dev/null; sleep 0.3
  xdotool key alt+F4
  check_ended "close request" "$2" "${3:-15}"
}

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
# its window; sets app_pid, wid, and x and y, the client area's place on the screen.
start_window() {
  "$@" > "$work/app.out" 2> "$work/app.err" &
  app_pid=$!
  pids+=("$app_pid")
  wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^dragdrop to recode$' | head -n1)
  [ -n "$wid" ] || { echo "FAIL: no window" >&2; cat "$work/app.err" >&2; exit 1; }
  sleep 1  # framed by the window manager, and the controls drawn
  local info
  info=$(xwininfo -id "$wid")  # the X window is the client area
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<< "$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<< "$info")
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
      check "several items, $what: first saved" waitfor 10 test -e "$5"
      check "several items, $what: its bytes" cmp -s "$5" "$6"
    else
      sleep 1
      check "several items, $what: nothing saved" absent "$5"
    fi
  done
}
