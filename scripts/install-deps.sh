#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing z80recode needs. (The Debian 12
# and 13 roots that the package is tested in get theirs from mmdebstrap and apt.)
# Only what is missing is installed; run as root or through sudo.
#   scripts/install-deps.sh            everything (Linux app, tests, Windows cross build)
#   scripts/install-deps.sh linux      only what the Linux build, the page and their tests need
#   scripts/install-deps.sh web        only what the page (WebAssembly) and its tests need
#   scripts/install-deps.sh arm64      the Linux build and the arm64 cross build (below; not
#                                      part of "all": scripts/test.sh asks for it itself)
# The page takes npm packages too, at the versions of their lock files: web/package-lock.json
# (CodeMirror and esbuild, bundled into the page at build time) and
# tests/web/package-lock.json (the drivers of the browsers its tests run).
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
  git bash-completion zsh fish
)
# Debian's Emscripten runs on node; the page's tests drive Debian's Chromium, Firefox ESR
# and WebKitGTK (its WebDriver runs the MiniBrowser, under Xvfb).
web_pkgs=(emscripten chromium firefox-esr webkit2gtk-driver xvfb xauth cmake ninja-build googletest)
windows_pkgs=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 fonts-wine
  python3
)

# The arm64 cross build (cmake --preset arm64): Debian's cross compiler and qemu-user on the
# host, whose package architectures stay as they are; the arm64 libraries to build against
# and run on in a Debian 12 root with arm64 as a foreign architecture, build/arm64-root.
arm64_pkgs=(crossbuild-essential-arm64 qemu-user-static)
# In the root: dpkg-shlibdeps, to find the arm64 packages' Depends (cmake/arm64-shlibdeps.sh).
arm64_root_pkgs=(
  dpkg-dev
  libstdc++-12-dev:arm64 qt6-base-dev:arm64 libgl-dev:arm64
  libgtest-dev:arm64 libgmock-dev:arm64 libbenchmark-dev:arm64
)

case "${1:-all}" in
  linux) want=("${linux_pkgs[@]}" "${web_pkgs[@]}") ;;
  web) want=("${web_pkgs[@]}") ;;
  arm64) want=("${linux_pkgs[@]}" "${arm64_pkgs[@]}") ;;
  all) want=("${linux_pkgs[@]}" "${web_pkgs[@]}" "${windows_pkgs[@]}") ;;
  *) echo "usage: $0 [linux|web|arm64|all]" >&2; exit 2 ;;
esac
top=$(cd "$(dirname "$0")/.." && pwd)

# The npm packages of the page and its tests, exactly as locked; again whenever a lock
# changes.
npm_packages() {
  local dir
  if ! command -v npm >/dev/null; then
    # Debian's nodejs comes without npm; a node from elsewhere usually brings its own.
    install_missing npm
  fi
  for dir in "$top/web" "$top/tests/web"; do
    if [ ! -f "$dir/node_modules/.package-lock.json" ] ||
       [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
      echo "install-deps: npm ci in ${dir#"$top"/}" >&2
      (cd "$dir" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
    fi
  done
}

install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  echo "install-deps: installing ${missing[*]}" >&2
  local sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
    sudo_cmd=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# The arm64 root, made again only when its list of packages changes. mmdebstrap runs the
# arm64 packages' scripts with the root's own amd64 shell and dpkg, so no emulation (and
# no binfmt_misc) is needed to make it; as root it works as root, else in a user namespace.
arm64_root() {
  local root=${Z80_ARM64_ROOT:-$top/build/arm64-root} list file sources=()
  list=$(printf '%s\n' "${arm64_root_pkgs[@]}")
  [ "$(cat "$root/.z80-packages" 2>/dev/null)" = "$list" ] && return 0
  # The Debian sources this machine installs from (the ones CI's packages come from).
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] && grep -qE '^[^#]*debian\.org/debian' "$file" && sources+=("$file")
  done
  [ ${#sources[@]} -gt 0 ] || sources=(http://deb.debian.org/debian)
  echo "install-deps: making the arm64 root in $root" >&2
  rm -rf "$root" "$root.new"
  mkdir -p "$(dirname "$root")"
  mmdebstrap --variant=apt --architectures=amd64,arm64 --quiet \
    --include="$(IFS=,; echo "${arm64_root_pkgs[*]}")" bookworm "$root.new" "${sources[@]}" ||
    { echo "install-deps: mmdebstrap could not make the arm64 root" >&2; exit 1; }
  printf '%s\n' "$list" > "$root.new/.z80-packages"
  mv "$root.new" "$root"
}

install_missing "${want[@]}"
if [ "${1:-all}" = arm64 ]; then arm64_root; else npm_packages; fi
