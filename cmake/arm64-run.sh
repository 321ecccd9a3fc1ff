#!/usr/bin/env bash
# Runs a program of the arm64 cross build under qemu-user, on the arm64 libraries of the
# root it was built against (cmake/aarch64-linux-gnu.cmake).
#   arm64-run.sh PROGRAM [ARGUMENTS...]
# The root's dynamic loader is started explicitly, so no binfmt_misc registration is
# needed, and qemu's -L is not used: it would show the root's own folders (/tmp, /usr...)
# in place of the host's to the program, where a test expects the host's.
set -euo pipefail
root=${Z80_ARM64_ROOT:-$(cd "$(dirname "$0")/.." && pwd)/build/arm64-root}
lib=$root/usr/lib/aarch64-linux-gnu
[ $# -ge 1 ] || { echo "usage: $0 PROGRAM [ARGUMENTS...]" >&2; exit 2; }
[ -x "$root/usr/lib/ld-linux-aarch64.so.1" ] ||
  { echo "arm64-run.sh: no arm64 root in $root: run scripts/install-deps.sh arm64" >&2; exit 1; }
# Qt looks for its plugins (platforms, image formats) where the root has them.
export QT_PLUGIN_PATH=$lib/qt6/plugins
exec qemu-aarch64-static "$root/usr/lib/ld-linux-aarch64.so.1" --library-path "$lib" "$@"
