#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb, 1024x768), optionally managed by
# openbox, and gives back the command's exit code. Xvfb picks a free display number, so
# parallel runs do not collide.
#   on_xvfb.sh [--window-manager] COMMAND...
set -u
wm=false
[ "${1:-}" = --window-manager ] && { wm=true; shift; }
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "on_xvfb: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
if $wm; then
  # openbox runs its startup command once it manages windows.
  openbox --startup "touch $work/wm-ready" > "$work/openbox.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -e "$work/wm-ready" ] && break; sleep 0.1; done
  [ -e "$work/wm-ready" ] || { echo "on_xvfb: openbox did not start" >&2; exit 1; }
fi
"$@"
