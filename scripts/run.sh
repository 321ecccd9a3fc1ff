#!/usr/bin/env bash
# Builds z80recode for this Linux desktop and opens its window. On a fresh Debian 12 it
# first installs what is missing (scripts/install-deps.sh; as root or through sudo).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: there is no desktop to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "run: run this from a terminal in your desktop session (or over ssh -X); to try it without" >&2
  echo "     a screen, give it a virtual display: xvfb-run scripts/run.sh" >&2
  exit 1
fi

scripts/install-deps.sh linux
cmake --preset linux > /dev/null
cmake --build --preset linux --target z80recode
exec build/linux/app/qt/z80recode
