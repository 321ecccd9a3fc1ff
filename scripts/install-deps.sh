#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing z80recode needs. (The Debian 12
# and 13 roots that the package is tested in get theirs from mmdebstrap and apt.)
# Only what is missing is installed; run as root or through sudo.
#   scripts/install-deps.sh            everything (Linux app, tests, Windows cross build)
#   scripts/install-deps.sh linux      only what the Linux build and its tests need
set -euo pipefail

linux_pkgs=(
  build-essential cmake ninja-build pkg-config
  clang-14 libclang-rt-14-dev clang-format
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  xvfb xdotool x11-utils imagemagick openbox librsvg2-bin
  dpkg-dev lintian desktop-file-utils appstream man-db mmdebstrap
  python3 python3-pyatspi at-spi2-core dbus-daemon
  fuse3 python3-fusepy
)
windows_pkgs=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 fonts-wine
  python3
)

case "${1:-all}" in
  linux) want=("${linux_pkgs[@]}") ;;
  all) want=("${linux_pkgs[@]}" "${windows_pkgs[@]}") ;;
  *) echo "usage: $0 [linux|all]" >&2; exit 2 ;;
esac

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}" >&2
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
