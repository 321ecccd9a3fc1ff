#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb, 1024x768), optionally managed by
# openbox, and gives back the command's exit code. Xvfb picks a free display number, so
# parallel runs do not collide.
#   on_xvfb.sh [--window-manager] COMMAND...
set -u
wm=false
[ "${1:-}" = --window-manager ] && { wm=true; shift; }
source "$(dirname "$0")/../support/test_lib.sh"
if $wm; then start_desktop --window-manager; else start_desktop; fi
"$@"
