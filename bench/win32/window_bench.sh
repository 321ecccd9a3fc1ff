#!/usr/bin/env bash
# The Windows window's figures under Wine, from a real drag: for each source, the time
# from the drop to the first text in SourceView and to the whole text, the longest time
# the window did not answer (a WM_NULL round trip from another process, window_probe.exe),
# the time from a close request to the window gone and to the end of the process, and the
# process's peak memory.
# Figures, not a pass/fail test.
#
#   bench/win32/window_bench.sh [--baseline OTHER_z80recode.exe] [--limit SECONDS] [CASE...]
#
# Needs the windows and linux presets built (the drag source and the source writer are
# Linux programs). CASE is one of 32K 256K 2M 20M (sources of ordinary lines), one-line
# and long-line (a source of one line, 16 KB and 256 KB), incbin (335 MB of INCBIN lines)
# and sparse (a 2 GiB sparse file, with line numbers: 715 million lines), the last two
# past what the window holds (it shows their first part, "in view" is then of the whole
# text); default: all. A case stops
# LIMIT seconds (default 60) after the first text: the whole text is then "-". With
# --baseline, the other program (e.g. one built from an older commit) runs each case
# first, in the same run.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
baseline= limit=60 cases=()
while [ $# -gt 0 ]; do
  case "$1" in
    --baseline) baseline=$(realpath "$2"); shift 2 ;;
    --limit) limit=$2; shift 2 ;;
    *) cases+=("$1"); shift ;;
  esac
done
[ ${#cases[@]} -gt 0 ] || cases=(32K 256K 2M 20M one-line long-line incbin sparse)

wine_run=$root/cmake/wine-run.sh
app=$root/build/windows/app/win32/z80recode.exe
probe=$root/build/windows/bench/win32/window_probe.exe
drag_source=$root/build/linux/tests/qt/drag_source/drag_source
write_source=$root/build/linux/bench/write_source
cli=$root/build/linux/cli/z80recode-cli
for f in "$app" "$probe" "$drag_source" "$write_source" "$cli"; do
  [ -x "$f" ] || { echo "missing $f: build the windows and linux presets" >&2; exit 1; }
done
# A prefix of the benchmark's own, shared by both programs, with a server kept for the
# whole run and ended with it.
export Z80_WINEPREFIX=$root/build/windows/bench-wineprefix
"$wine_run" --start-server "$app"
trap '"$wine_run" --stop-server "$app"; cleanup' EXIT

source "$root/tests/support/test_lib.sh"
DRAG_PAUSE=0.5
start_desktop --window-manager

declare -A sizes=([32K]=32768 [256K]=262144 [2M]=2097152 [20M]=20971520 [one-line]=16384
                  [long-line]=262144 [incbin]=335002000 [sparse]=2147483648)
for c in "${cases[@]}"; do
  [ -n "${sizes[$c]:-}" ] || { echo "unknown case $c" >&2; exit 2; }
  if [ "$c" = incbin ]; then
    /usr/bin/python3 -c '
import sys
block = (b"\x01\x00" + b"\xe5" * 1000 + b"\x00") * 1000
for _ in range(334):
    sys.stdout.buffer.write(block)' > "$work/$c.S"
  elif [ "$c" = sparse ]; then
    truncate -s 2G "$work/$c.S"
  elif [ "$c" = one-line ] || [ "$c" = long-line ]; then
    "$write_source" --one-line "${sizes[$c]}" "$work/$c.S"
  else
    "$write_source" "${sizes[$c]}" "$work/$c.S"
  fi
done

# run_case LABEL PROGRAM CASE: one drop into a fresh window; prints one row of figures.
run_case() {
  local label=$1 program=$2 c=$3 file=$work/$3.S
  local text_bytes lines numbers=
  [ "$c" = sparse ] && numbers=-n
  # Counted as the text streams by: the huge ones would not fit in the folder twice.
  read -r lines text_bytes < <("$cli" $numbers -c "$file" 2> /dev/null | wc -lc)
  start_window "$wine_run" "$program"
  [ -n "$numbers" ] && { xdotool mousemove $((x + 40)) $((y + 7)) click 1; sleep 0.5; }
  "$wine_run" "$probe" "$text_bytes" "$limit" > "$work/probe.out" 2> "$work/probe.err" &
  local probe_pid=$!
  waitfor 30 grep -q '^ready' "$work/probe.out" || { echo "probe did not start" >&2; return; }
  # Peak memory: the high-water mark, read until the process ends.
  ( while kill -0 "$app_pid" 2>/dev/null; do
      sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\).*/\1/p' "/proc/$app_pid/status" > "$work/hwm.new" 2>/dev/null &&
        [ -s "$work/hwm.new" ] && mv "$work/hwm.new" "$work/hwm"
      sleep 0.2
    done ) &
  rm -f "$work/hwm" "$work/dropped"
  DRAG_DROP_TIME=$work/dropped drag "$drag_source" $((x + 200)) $((y + 110)) --actions copy \
    --files "$file" > /dev/null
  wait "$probe_pid"
  waitfor 5 gone "$app_pid" || kill "$app_pid"  # the probe could not end it
  wait "$app_pid"
  local dropped first whole longest hidden closed code length peak
  peak=$(cat "$work/hwm" 2>/dev/null)
  tr -d '\r' < "$work/probe.out" > "$work/probe.txt"
  dropped=$(cat "$work/dropped" 2>/dev/null || echo 0)
  first=$(sed -n 's/^first //p' "$work/probe.txt")
  whole=$(sed -n 's/^whole //p' "$work/probe.txt")
  longest=$(sed -n 's/^longest //p' "$work/probe.txt")
  length=$(sed -n 's/^length //p' "$work/probe.txt")
  hidden=$(sed -n 's/^hidden //p' "$work/probe.txt")
  read -r closed code < <(sed -n 's/^closed //p' "$work/probe.txt")
  since() { [ -n "$1" ] && awk -v a="$1" -v b="$dropped" 'BEGIN { printf "%.2f", a - b }' || echo -; }
  printf '%-9s %-8s %9s %7s %9s %9s %9s %9s %8s %8s %5s %8s\n' "$label" "$c" \
    "$text_bytes" "$lines" "$(since "$first")" "$(since "$whole")" "${longest:--}" \
    "$((${length:-0} * 100 / text_bytes))%" "${hidden:--}" "${closed:--}" "${code:--}" \
    "$((${peak:-0} / 1024))"
}

printf '%-9s %-8s %9s %7s %9s %9s %9s %9s %8s %8s %5s %8s\n' program case "text B" lines \
  "first s" "whole s" "no-answer" "in view" "hidden s" "ended s" exit "peak MB"
for c in "${cases[@]}"; do
  [ -n "$baseline" ] && run_case baseline "$baseline" "$c"
  run_case this "$app" "$c"
done
