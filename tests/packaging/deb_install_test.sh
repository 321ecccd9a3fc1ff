#!/usr/bin/env bash
# Installs the Debian package as a user would, `apt-get install ./z80recode_*.deb`, into a
# fresh minimal Debian 12 root made by mmdebstrap from the archive this machine installs
# from, then checks it there: no compiler or -dev package pulled in, z80recode-cli converts a
# file, the window opens (on an Xvfb outside the root) with the WM_CLASS its desktop entry
# names and an icon the hicolor theme finds, and `dpkg -r` leaves no file behind.
# Needs root (mmdebstrap's root mode, chroot) and Debian's archive.
# usage: deb_install_test.sh DEB THEME_ICON_LOOKUP [DEB_CACHE_DIR [SCREENSHOT.png]]
set -u
if [ "$(id -u)" -ne 0 ]; then
  echo "deb_install: skipped: needs root (mmdebstrap --mode=root and chroot)"
  exit 0
fi
deb=$(realpath "$1") lookup=$(realpath "$2") cache=${3:+$(realpath -m "$3")} screenshot=${4:-}
source "$(dirname "$0")/../support/test_lib.sh"
root=$work/root
trap 'umount -l "$root/proc" 2>/dev/null; cleanup' EXIT

# The Debian sources this machine installs from (the ones CI's packages come from).
sources=()
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -f "$file" ] && grep -qE '^[^#]*debian\.org/debian' "$file" && sources+=("$file")
done
[ ${#sources[@]} -gt 0 ] || sources=(http://deb.debian.org/debian)

# Downloaded packages are kept in DEB_CACHE_DIR for the next run; the root is new each time.
hooks=()
if [ -n "$cache" ]; then
  mkdir -p "$cache"
  hooks=(--skip=essential/unlink --setup-hook='mkdir -p "$1/var/cache/apt/archives"'
         --setup-hook="sync-in $cache /var/cache/apt/archives/")
fi
started=$SECONDS
mmdebstrap --variant=apt --mode=root --quiet --skip=cleanup/apt "${hooks[@]}" \
  bookworm "$root" "${sources[@]}" > "$work/mmdebstrap.log" 2>&1 ||
  { echo "FAIL: mmdebstrap" >&2; tail -n 20 "$work/mmdebstrap.log" >&2; exit 1; }
mount -t proc proc "$root/proc"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 "$@"; }
packages() { in_root dpkg-query -W -f='${Package}\n' | sort; }
packages > "$work/before"

mkdir "$root/tmp/work"
cp "$deb" "$lookup" "$root/tmp/work/"
name=$(basename "$deb")
in_root sh -c "cd /tmp/work && DEBIAN_FRONTEND=noninteractive apt-get install -y -q ./$name" \
  > "$work/apt.log" 2>&1; rc=$?
check "apt-get install ./$name" same "$rc" 0 || tail -n 20 "$work/apt.log" >&2
[ -z "$cache" ] || cp -u "$root"/var/cache/apt/archives/*.deb "$cache/" 2>/dev/null
packages > "$work/after"
added=$(comm -13 "$work/before" "$work/after")
echo "deb_install: root made and package installed in $((SECONDS - started)) s;" \
  "apt-get added $(wc -l <<< "$added") packages"
check "no compiler and no -dev package pulled in" same \
  "$(grep -E -- '-dev$|^(gcc|g\+\+|cpp|clang|llvm|binutils|build-essential|make)(-[0-9.]+)?$' <<< "$added")" ""

# The batch converter, on a listing written outside the root.
write_border_source "$root/tmp/work/BORDER.S"
write_border_text "$work/want.txt" --line-numbers
in_root z80recode-cli -n /tmp/work/BORDER.S; rc=$?
check "z80recode-cli: exit 0" same "$rc" 0
check "z80recode-cli: BORDER.S.txt decoded" cmp -s "$root/tmp/work/BORDER.S.txt" "$work/want.txt"

# The window, from the root, on a display outside it (X's abstract socket reaches it).
desktop=$root/usr/share/applications/$(in_root dpkg -L z80recode | grep -o '[^/]*\.desktop$')
key() { sed -n "s/^$1=//p" "$desktop"; }
start_desktop --window-manager
in_root env DISPLAY="$DISPLAY" z80recode > "$work/app.log" 2>&1 &
app_pid=$!
pids+=("$app_pid")
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^dragdrop to recode$' | head -n1)
check "the window opens" test -n "$wid" || cat "$work/app.log" >&2
if [ -n "$wid" ]; then
  class=$(xprop -id "$wid" WM_CLASS | sed 's/.*", "//; s/"$//')
  check "WM_CLASS is the desktop entry's StartupWMClass" same "$class" "$(key StartupWMClass)"
  # A dock finds the window's desktop entry, and through its Icon key the theme's icon.
  sizes=$(in_root env DISPLAY="$DISPLAY" /tmp/work/theme_icon_lookup "$(key Icon)" \
            /tmp/work/theme-icon.png 2>/dev/null)
  check "the hicolor theme has the desktop entry's icon at every size" \
    same "$sizes" "16 32 48 64 128 256"
  in_root env DISPLAY="$DISPLAY" /tmp/work/theme_icon_lookup no.such.icon /tmp/work/none.png \
    > /dev/null 2>&1
  check "an icon the theme lacks is not found" same "$?" 1
  if [ -n "$screenshot" ]; then
    # The screen, and the icon the theme gave, at the top left.
    sleep 0.5
    import -window root "$work/screen.png" &&
      convert "$work/screen.png" "$root/tmp/work/theme-icon.png" -geometry +16+16 -composite \
        "$screenshot" && echo "deb_install: screenshot in $screenshot"
  fi
  check_close_request "$wid" "$app_pid"
fi

# Removed, it leaves no file: what it installed is gone (folders only stay when another
# package owns them), and installing and removing it again changes no name on the disk.
in_root dpkg -L z80recode > "$work/files"
in_root dpkg -r z80recode > "$work/remove.log" 2>&1; rc=$?
check "dpkg -r: exit 0" same "$rc" 0 || cat "$work/remove.log" >&2
left=()
while read -r path; do
  [ -e "$root$path" ] || continue
  [ -d "$root$path" ] && in_root dpkg -S "$path" > /dev/null 2>&1 && continue
  left+=("$path")
done < "$work/files"
check "dpkg -r leaves nothing it installed" same "${left[*]}" ""
tree() {
  (cd "$root" && find . -xdev \( -path ./proc -o -path ./tmp -o -path ./root -o -path ./run \
     -o -path ./var/lib/dpkg -o -path ./var/cache -o -path ./var/log \) -prune -o -print | sort)
}
tree > "$work/tree-before"
in_root dpkg -i "/tmp/work/$name" > "$work/again.log" 2>&1 && in_root dpkg -r z80recode >> "$work/again.log" 2>&1
check "installed and removed again" same "$?" 0 || cat "$work/again.log" >&2
check "nothing left on the disk" diff "$work/tree-before" <(tree)

finish deb_install
