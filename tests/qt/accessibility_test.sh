#!/usr/bin/env bash
# The window as a screen reader sees it over AT-SPI: on an X server of its own, in a D-Bus
# session of its own with the accessibility bus, the program's window is a frame named by
# its title, the text area is named though it has no visible label, and the boxes are
# named by their labels. accessibility_check.py reads the tree with pyatspi.
# usage: accessibility_test.sh Z80RECODE
set -u
program=$(realpath "$1")
source "$(dirname "$0")/../support/test_lib.sh"
start_desktop --window-manager
# Debian's own Python, which python3-pyatspi is for (not one first on the PATH).
dbus-run-session -- /usr/bin/python3 "$(dirname "$0")/accessibility_check.py" "$program" \
  > "$work/check.log" 2>&1; rc=$?
cat "$work/check.log"
check "the window over AT-SPI" same "$rc" 0
finish accessibility
