#!/usr/bin/env bash
# Installs the Debian packages as a user would into a fresh minimal root of a Debian release
# (bookworm, trixie) made by mmdebstrap from the archive this machine installs from, then
# checks them there: the converter alone, `apt-get install ./z80recode-cli_*.deb`, pulls
# nothing but the C and C++ libraries (no Qt), converts a file and is removed without a
# trace; then both, `apt-get install ./z80recode_*.deb ./z80recode-cli_*.deb`: no compiler
# or -dev package pulled in, the Wayland plugin it recommends installed, z80recode-cli converts a file, the
# window opens on X11 (an Xvfb outside the root) with the WM_CLASS its desktop entry names
# and an icon the hicolor theme finds, and natively on Wayland (a headless weston inside
# it), `dpkg -r` leaves no file behind; and last that release's lintian and appstreamcli
# find nothing to warn of (but for a missing home page while the project has none).
# Packages of another architecture than the machine's (arm64) go into a root with that one
# as a foreign architecture, whose dpkg and apt are the machine's own, and their programs
# run there under qemu-user (the host's qemu-aarch64-static, copied in; no binfmt_misc).
# Needs root (mmdebstrap's root mode, chroot) and Debian's archive.
# usage: deb_install_test.sh SUITE DEB THEME_ICON_LOOKUP ADDRESSED_METAINFO
#                            [DEB_CACHE_DIR [SCREENSHOT.png]]
# DEB is the window's package; the converter's, z80recode-cli_VERSION_ARCH.deb, is beside it.
# THEME_ICON_LOOKUP is of the packages' architecture.
# ADDRESSED_METAINFO is the metainfo made with every public address set, which must
# validate with no warning at all.
set -u
if [ "$(id -u)" -ne 0 ]; then
  echo "deb_install: skipped: needs root (mmdebstrap --mode=root and chroot)"
  exit 0
fi
suite=$1 deb=$(realpath "$2") lookup=$(realpath "$3") addressed=$(realpath "$4")
cache=${5:+$(realpath -m "$5")} screenshot=${6:-}
arch=$(dpkg-deb -f "$deb" Architecture) host_arch=$(dpkg --print-architecture)
cli_deb=$(dirname "$deb")/z80recode-cli_$(dpkg-deb -f "$deb" Version)_$arch.deb
source "$(dirname "$0")/../support/test_lib.sh"
root=$work/root
trap 'umount -l "$root/proc" 2>/dev/null; cleanup' EXIT
say() { echo "deb_install ($suite, $arch): $*"; }
[ -f "$cli_deb" ] || { echo "FAIL: no $cli_deb beside $deb" >&2; exit 1; }
architectures=$host_arch run=()
if [ "$arch" != "$host_arch" ]; then
  qemu=qemu-$(dpkg-architecture -a "$arch" -qDEB_HOST_GNU_CPU 2>/dev/null)-static
  command -v "$qemu" > /dev/null || { echo "FAIL: no $qemu to run $arch programs" >&2; exit 1; }
  architectures=$host_arch,$arch run=("/usr/local/bin/$qemu")
fi

# The Debian sources this machine installs from (the ones CI's packages come from), for
# the release asked for.
host=$(. /etc/os-release && echo "$VERSION_CODENAME")
sources=()
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -f "$file" ] && grep -qE '^[^#]*debian\.org/debian' "$file" || continue
  copy=$work/sources-${#sources[@]}.${file##*.}
  sed -E "s/\b$host(-|\b)/$suite\1/g" "$file" > "$copy"
  sources+=("$copy")
done
[ ${#sources[@]} -gt 0 ] || sources=("deb http://deb.debian.org/debian $suite main")

# Downloaded packages are kept in DEB_CACHE_DIR for the next run; the root is new each time.
hooks=()
if [ -n "$cache" ]; then
  mkdir -p "$cache"
  hooks=(--skip=essential/unlink --setup-hook='mkdir -p "$1/var/cache/apt/archives"'
         --setup-hook="sync-in $cache /var/cache/apt/archives/")
fi
started=$SECONDS
mmdebstrap --variant=apt --mode=root --quiet --skip=cleanup/apt --architectures="$architectures" \
  "${hooks[@]}" "$suite" "$root" "${sources[@]}" > "$work/mmdebstrap.log" 2>&1 ||
  { echo "FAIL: mmdebstrap" >&2; tail -n 20 "$work/mmdebstrap.log" >&2; exit 1; }
mount -t proc proc "$root/proc"
[ ${#run[@]} -eq 0 ] || cp "$(command -v "$(basename "${run[0]}")")" "$root${run[0]}"
# A command in the root, with a clean environment; run as is (not through a function) when
# it goes to the background, so that $! is the program itself.
root_env=(chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8)
in_root() { "${root_env[@]}" "$@"; }
packages() { in_root dpkg-query -W -f='${Package}\n' | sort; }
packages > "$work/before"

mkdir "$root/tmp/work"
cp "$deb" "$cli_deb" "$lookup" "$root/tmp/work/"
name=$(basename "$deb") cli_name=$(basename "$cli_deb")
keep_downloads() { [ -z "$cache" ] || cp -u "$root"/var/cache/apt/archives/*.deb "$cache/" 2>/dev/null; }
apt_install() {  # apt_install LOG PACKAGE_FILE...
  local log=$1; shift
  in_root sh -c "cd /tmp/work && DEBIAN_FRONTEND=noninteractive apt-get install -y -q $*" \
    > "$log" 2>&1; rc=$?
  check "apt-get install $*" same "$rc" 0 || tail -n 20 "$log" >&2
  keep_downloads
}
# Removed, a package leaves no file: what it installed is gone (folders only stay when
# another package owns them).
check_removed() {  # check_removed PACKAGE...
  local files=$work/files-$1 path left=()
  for package in "$@"; do in_root dpkg -L "$package"; done > "$files"
  in_root dpkg -r "$@" > "$work/remove.log" 2>&1; rc=$?
  check "dpkg -r $*: exit 0" same "$rc" 0 || cat "$work/remove.log" >&2
  while read -r path; do
    [ -e "$root$path" ] || continue
    [ -d "$root$path" ] && in_root dpkg -S "$path" > /dev/null 2>&1 && continue
    left+=("$path")
  done < "$files"
  check "dpkg -r $* leaves nothing it installed" same "${left[*]}" ""
}

# The converter alone, as on a server without a desktop: the C and C++ libraries and
# nothing else (a root of another architecture has none of its own yet).
apt_install "$work/apt-cli.log" "./$cli_name"
added=$(comm -13 "$work/before" <(packages))
say "the converter alone: apt-get added $(wc -l <<< "$added") packages:" $added
check "the converter alone: no Qt, X11, Wayland or Mesa package" same \
  "$(grep -E '^(lib)?(qt|x11|xcb|wayland|gl|egl|gbm|drm|mesa|fontconfig|freetype)|mesa' <<< "$added")" ""
# (and what those bring: gcc-12-base, libidn2-0 and libunistring2 that libc6 recommends)
check "the converter alone: only itself and the C and C++ libraries" same "$(grep -vxE \
  'z80recode-cli|libc6|libgcc-s1|libstdc\+\+6|gcc-[0-9]+-base|libidn2-0|libunistring[0-9]+|libcrypt1' \
  <<< "$added")" ""
write_border_source "$root/tmp/work/ALONE.S"
write_border_text "$work/want-alone.txt"
in_root "${run[@]}" /usr/bin/z80recode-cli /tmp/work/ALONE.S; rc=$?
check "the converter alone: exit 0" same "$rc" 0
check "the converter alone: ALONE.S.txt decoded" cmp -s "$root/tmp/work/ALONE.S.txt" "$work/want-alone.txt"
check "the converter alone: its manual page and read-me" \
  test -f "$root/usr/share/man/man1/z80recode-cli.1.gz" -a -f "$root/usr/share/doc/z80recode-cli/README.gz"
check_removed z80recode-cli
packages > "$work/before"

# Both, as the read-me says.
apt_install "$work/apt.log" "./$name" "./$cli_name"
packages > "$work/after"
added=$(comm -13 "$work/before" "$work/after")
say "root made and packages installed in $((SECONDS - started)) s;" \
  "apt-get added $(wc -l <<< "$added") packages"
check "no compiler and no -dev package pulled in" same \
  "$(grep -E -- '-dev$|^(gcc|g\+\+|cpp|clang|llvm|binutils|build-essential|make)(-[0-9.]+)?$' <<< "$added")" ""
check "the recommended Wayland plugin is installed" grep -qx qt6-wayland <<< "$added"
# libqt6gui6 recommends qt6-qpa-plugins (VNC, touch screens), so apt brings it too; the
# windows below open without it.
if grep -qx qt6-qpa-plugins <<< "$added"; then
  check "qt6-qpa-plugins can go" in_root dpkg --purge qt6-qpa-plugins > /dev/null
fi

# The batch converter, on a listing written outside the root.
write_border_source "$root/tmp/work/BORDER.S"
write_border_text "$work/want.txt" --line-numbers
in_root "${run[@]}" /usr/bin/z80recode-cli -n /tmp/work/BORDER.S; rc=$?
check "z80recode-cli: exit 0" same "$rc" 0
check "z80recode-cli: BORDER.S.txt decoded" cmp -s "$root/tmp/work/BORDER.S.txt" "$work/want.txt"

# The window, from the root, on a display outside it (X's abstract socket reaches it).
desktop=$root/usr/share/applications/$(in_root dpkg -L z80recode | grep -o '[^/]*\.desktop$')
key() { sed -n "s/^$1=//p" "$desktop"; }
start_desktop --window-manager
in_root env DISPLAY="$DISPLAY" "${run[@]}" /usr/bin/z80recode > "$work/app.log" 2>&1 &
app_pid=$!
pids+=("$app_pid")
# Under qemu-user, beside the other roots on a small machine, it may take a minute.
wid=$(timeout 120 xdotool search --sync --onlyvisible --name '^dragdrop to recode$' | head -n1)
check "the window opens" test -n "$wid" || cat "$work/app.log" >&2
if [ -n "$wid" ]; then
  class=$(xprop -id "$wid" WM_CLASS | sed 's/.*", "//; s/"$//')
  check "WM_CLASS is the desktop entry's StartupWMClass" same "$class" "$(key StartupWMClass)"
  # A dock finds the window's desktop entry, and through its Icon key the theme's icon.
  sizes=$(in_root env DISPLAY="$DISPLAY" "${run[@]}" /tmp/work/theme_icon_lookup "$(key Icon)" \
            /tmp/work/theme-icon.png 2>/dev/null)
  check "the hicolor theme has the desktop entry's icon at every size" \
    same "$sizes" "16 32 48 64 128 256"
  in_root env DISPLAY="$DISPLAY" "${run[@]}" /tmp/work/theme_icon_lookup no.such.icon /tmp/work/none.png \
    > /dev/null 2>&1
  check "an icon the theme lacks is not found" same "$?" 1
  if [ -n "$screenshot" ]; then
    # The screen, and the icon the theme gave, at the top left.
    sleep 0.5
    import -window root "$work/screen.png" &&
      convert "$work/screen.png" "$root/tmp/work/theme-icon.png" -geometry +16+16 -composite \
        "$screenshot" && say "screenshot in $screenshot"
  fi
  # Beside the other roots on two cores, the close may wait a while for the processor.
  failed_before=$failures
  check_close_request "$wid" "$app_pid" 60
  [ "$failures" -eq "$failed_before" ] || { xwininfo -id "$wid" 2>&1 | head -n 3; cat "$work/app.log"; } >&2
fi

# The window on Wayland, through the recommended plugin, under weston's headless backend
# in the root. Qt's own Wayland log shows the window made, titled, configured and drawn.
install_in_root() {
  in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$@" \
    > "$work/install.log" 2>&1 || { tail -n 20 "$work/install.log" >&2; return 1; }
  keep_downloads
}
check "weston installs" install_in_root weston
mkdir -m 700 "$root/tmp/xdg"
"${root_env[@]}" XDG_RUNTIME_DIR=/tmp/xdg weston --backend=headless-backend.so \
  --socket=wayland-z80 --idle-time=0 > "$work/weston.log" 2>&1 &
pids+=($!)
if check "weston starts" waitfor 20 test -S "$root/tmp/xdg/wayland-z80"; then
  "${root_env[@]}" XDG_RUNTIME_DIR=/tmp/xdg WAYLAND_DISPLAY=wayland-z80 QT_QPA_PLATFORM=wayland \
    WAYLAND_DEBUG=1 "${run[@]}" /usr/bin/z80recode > "$work/wayland.log" 2>&1 &
  app_pid=$!
  pids+=("$app_pid")
  # The log line of the first buffer given to the window after it was configured.
  drawn() {
    awk '/xdg_toplevel[@#][0-9]+\.set_title\("dragdrop to recode"\)/ { titled = 1 }
         titled && /xdg_surface[@#][0-9]+\.ack_configure/ { configured = 1 }
         configured && /wl_surface[@#][0-9]+\.attach\(wl_buffer/ { attached = 1 }
         attached && /wl_surface[@#][0-9]+\.commit\(\)/ { found = 1; exit }
         END { exit !found }' "$work/wayland.log"
  }
  check "Wayland: the window opens and is drawn" waitfor 20 drawn ||
    grep -v '^\[' "$work/wayland.log" | tail -n 20 >&2
  check "Wayland: its app id is the desktop entry's name" \
    grep -q "set_app_id(\"$(basename "$desktop" .desktop)\")" "$work/wayland.log"
  check "Wayland: still running" kill -0 "$app_pid"
  kill "$app_pid" 2>/dev/null
fi

# Removed, they leave no file, and installing and removing them again changes no name on
# the disk.
check_removed z80recode z80recode-cli
tree() {
  (cd "$root" && find . -xdev \( -path ./proc -o -path ./tmp -o -path ./root -o -path ./run \
     -o -path ./var/lib/dpkg -o -path ./var/cache -o -path ./var/log \) -prune -o -print | sort)
}
tree > "$work/tree-before"
in_root dpkg -i "/tmp/work/$name" "/tmp/work/$cli_name" > "$work/again.log" 2>&1 &&
  in_root dpkg -r z80recode z80recode-cli >> "$work/again.log" 2>&1
check "installed and removed again" same "$?" 0 || cat "$work/again.log" >&2
check "nothing left on the disk" diff "$work/tree-before" <(tree)

# This release's validators, on the package as shipped. AppStream 1.0 wants a home page,
# and lintian reports its note as a failed validation; while the project has no public
# home that note, and only it, is expected.
check "lintian and appstream install" install_in_root lintian appstream
cp "$addressed" "$root/tmp/work/addressed.metainfo.xml"
metainfo=$(in_root dpkg-deb -c "/tmp/work/$name" | grep -o '/usr/share/metainfo/.*\.xml$')
in_root dpkg-deb -x "/tmp/work/$name" /tmp/work/unpacked
notes=$(in_root appstreamcli validate --no-net --pedantic "/tmp/work/unpacked$metainfo" 2>&1)
warnings=$(grep -E '^ *[EW]: ' <<< "$notes" | sed -E 's/^ *([EW]): [^ ]* /\1: /')
if [ -z "$(dpkg-deb -f "$deb" Homepage)" ]; then
  check "appstreamcli: no warning but for the missing home page" \
    same "$(grep -v '^W: url-homepage-missing$' <<< "$warnings")" ""
else
  check "appstreamcli: no errors or warnings" same "$warnings" ""
fi
say "$(in_root appstreamcli --version):"
sed 's/^/  /' <<< "$notes"
addressed_notes=$(in_root appstreamcli validate --no-net --pedantic /tmp/work/addressed.metainfo.xml 2>&1)
check "appstreamcli: with every address set, no errors or warnings" \
  same "$(grep -E '^ *[EW]: ' <<< "$addressed_notes")" ""
tags=$(in_root lintian --pedantic --display-info --display-experimental "/tmp/work/$name" \
         "/tmp/work/$cli_name" 2>&1 |
       grep -v 'running with root privileges')
lintian_warnings=$(grep -E '^[EW]: ' <<< "$tags")
if [ -n "$warnings" ]; then
  check "lintian: no errors or warnings but for the metainfo's" same "$lintian_warnings" \
    "W: z80recode: appstream-metadata-validation-failed Problems reported by \"appstreamcli validate-tree\"."
else
  check "lintian: no errors or warnings" same "$lintian_warnings" ""
fi
say "$(in_root lintian --version):"
sed 's/^/  /' <<< "$tags"

say "all done in $((SECONDS - started)) s"
finish "deb_install ($suite, $arch)"
