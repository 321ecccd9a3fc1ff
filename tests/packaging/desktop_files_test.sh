#!/usr/bin/env bash
# The desktop entry, metainfo and icons as installed, each checked by its ecosystem's tool.
# usage: desktop_files_test.sh INSTALL_TREE APP_ID SOURCE_DIR ADDRESSED_DIR
set -u
tree=$1 id=$2 src=$3 addressed=$4
source "$(dirname "$0")/../support/test_lib.sh"
share=$tree/usr/share
desktop=$share/applications/$id.desktop

check "desktop-file-validate prints nothing" same "$(desktop-file-validate "$desktop" 2>&1)" ""
key() { sed -n "s/^$1=//p" "$desktop"; }
check "Icon is the application id" same "$(key Icon)" "$id"
check "Exec takes no file" same "$(key Exec)" z80recode

# appstreamcli marks notes E (error), W (warning), I (info) and P (pedantic).
out=$(appstreamcli validate-tree --no-net --pedantic --explain "$tree" 2>&1); rc=$?
check "appstreamcli validate-tree passes" same "$rc" 0
check "appstreamcli: no errors or warnings" same "$(grep -E '^ *[EW]: ' <<< "$out")" ""
[ -z "$(grep -E '^ *[IP]: ' <<< "$out")" ] || printf 'appstreamcli notes:\n%s\n' "$out"
out=$(appstreamcli validate --no-net --pedantic "$share/metainfo/$id.metainfo.xml" 2>&1)
check "appstreamcli validate: no errors or warnings" same "$(grep -E '^ *[EW]: ' <<< "$out")" ""
# With every public address set (the build's addressed/ folder): still no warning.
out=$(appstreamcli validate --no-net --pedantic "$addressed/$id.metainfo.xml" 2>&1)
check "appstreamcli validate, with addresses: no errors or warnings" \
  same "$(grep -E '^ *[EW]: ' <<< "$out")" ""
check "metainfo launches the desktop entry" \
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$share/metainfo/$id.metainfo.xml"

# Every hicolor size, each of its size; and the SVG itself as the scalable one.
for size in 16 32 48 64 128 256; do
  png=$share/icons/hicolor/${size}x$size/apps/$id.png
  check "${size}px icon is ${size}x$size" same "$(identify -format '%wx%h' "$png" 2>&1)" "${size}x$size"
done
check "scalable icon is the SVG" cmp -s "$share/icons/hicolor/scalable/apps/$id.svg" \
  "$src/app/icon/z80recode.svg"

# The window's own 16 and 32 px icons are kept rendered beside the SVG: the same pixels.
for size in 16 32; do
  rsvg-convert -w $size -h $size "$src/app/icon/z80recode.svg" -o "$work/render-$size.png"
  differ=$(compare -metric AE "$work/render-$size.png" "$src/app/icon/z80recode-$size.png" null: 2>&1)
  check "app/icon/z80recode-$size.png matches the SVG (app/icon/render.sh)" same "$differ" 0
done

finish desktop_files
