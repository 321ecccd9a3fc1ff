#!/usr/bin/env bash
# dpkg-shlibdeps for the programs of the arm64 cross build, run inside the arm64 root
# (cmake/aarch64-linux-gnu.cmake): there the arm64 libraries are installed packages, whose
# symbols files give the versions Depends must name, as in a cross build on Debian's own
# builders. Called as dpkg-shlibdeps is (by CPack and by tests/packaging/deb_lint_test.sh),
# from the folder that holds debian/control, with the files to scan; prints what it prints.
# Needs root (chroot) or unprivileged user namespaces (unshare).
set -euo pipefail
root=${Z80_ARM64_ROOT:-$(cd "$(dirname "$0")/.." && pwd)/build/arm64-root}
case "${1:-}" in --version | --help) exec dpkg-shlibdeps "$@" ;; esac
[ -x "$root/usr/bin/dpkg-shlibdeps" ] ||
  { echo "arm64-shlibdeps.sh: no dpkg-shlibdeps in $root: run scripts/install-deps.sh arm64" >&2; exit 1; }

scratch=$(mktemp -d "$root/tmp/shlibdeps.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/debian"
if [ -f debian/control ]; then cp debian/control "$scratch/debian/"; else : > "$scratch/debian/control"; fi
# The files to scan, copied in at the same relative paths; options as given, but for the
# host's library folders (-l), which mean nothing in the root.
args=() n=0
for arg in "$@"; do
  case "$arg" in
    -l*) ;;
    -?* ) args+=("$arg") ;;
    *)
      n=$((n + 1))
      case "$arg" in /*) copy=files/$n/$(basename "$arg") ;; *) copy=$arg ;; esac
      mkdir -p "$scratch/$(dirname "$copy")" && cp "$arg" "$scratch/$copy"
      args+=("$copy") ;;
  esac
done
inside=/tmp/$(basename "$scratch")
in_root=(chroot "$root")
[ "$(id -u)" -eq 0 ] || in_root=(unshare --map-root-user --root="$root")
"${in_root[@]}" /usr/bin/env -i PATH=/usr/bin:/bin LC_ALL=C.UTF-8 \
  /bin/sh -c 'cd "$1" && shift && exec dpkg-shlibdeps "$@"' sh "$inside" "${args[@]}"
