#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine, in a private 64-bit prefix next to
# the build's CMakeCache.txt (or in $Z80_WINEPREFIX), made on first use.
#   wine-run.sh PROGRAM.exe [ARGUMENTS...]
#   wine-run.sh --prefix-for PATH     prints the prefix of the build that holds PATH
#   wine-run.sh --start-server PATH   makes that prefix if needed and keeps its wineserver
#                                     running, so that each program starts fast
#   wine-run.sh --stop-server PATH    ends that wineserver and every program still in it
set -euo pipefail

prefix_for() {
  if [ -n "${Z80_WINEPREFIX:-}" ]; then echo "$Z80_WINEPREFIX"; return; fi
  local dir
  if [ -d "$1" ]; then dir=$(cd "$1" && pwd); else dir=$(cd "$(dirname "$1")" && pwd); fi
  while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
  [ "$dir" = / ] && dir=$(pwd)
  echo "$dir/wineprefix"
}

[ $# -ge 1 ] || { echo "usage: $0 PROGRAM.exe [ARGUMENTS...]" >&2; exit 2; }
case "$1" in
  --prefix-for) prefix_for "$2"; exit 0 ;;
  --start-server | --stop-server) action=$1; WINEPREFIX=$(prefix_for "$2") ;;
  *) action=run; WINEPREFIX=$(prefix_for "$1") ;;
esac
export WINEPREFIX WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all}
# No .NET or Gecko installers, no menu entries or file associations on the host.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# The 64-bit loader itself: "wine" would first warn that the 32-bit half is missing.
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
wineserver=/usr/lib/wine/wineserver64
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)

if [ "$action" = --stop-server ]; then
  "$wineserver" -k 2>/dev/null || true  # none running is fine
  exit 0
fi

if [ ! -f "$WINEPREFIX/.z80-ready" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.z80-ready" ]; then
      "$wine" wineboot.exe --init >/dev/null 2>&1
      "$wineserver" -w
      touch "$WINEPREFIX/.z80-ready"
    fi
  ) 9>"$WINEPREFIX.lock"
fi

# The wineserver and Wine's own services outlive the program that starts them and would
# hold on to its output; whoever waits for that to close (ctest, ninja) would wait for
# them too. So they are started here first, detached from it. A server started for a
# single run ends ten seconds after its last program; the one of --start-server stays.
persist=-p10
[ "$action" = --start-server ] && persist=-p
"$wineserver" "$persist" </dev/null >/dev/null 2>&1 || true
"$wine" wineboot.exe </dev/null >/dev/null 2>&1 || true
[ "$action" = --start-server ] && exit 0
exec "$wine" "$@"
