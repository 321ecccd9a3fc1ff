#!/usr/bin/env bash
# The manual pages: clean for man's warnings, and never behind the programs they describe.
# usage: man_pages_test.sh MAN_DIR Z80RECODE_CLI WINDOW_LAYOUT_H
set -u
mandir=$1 cli=$2 layout=$3
source "$(dirname "$0")/../support/test_lib.sh"

# As shipped, and as made with every public address set (addressed/).
for page in z80recode z80recode-cli addressed/z80recode addressed/z80recode-cli; do
  check "$page(1): man --warnings prints nothing" \
    same "$(man --warnings -l "$mandir/$page.1" 2>&1 > /dev/null)" ""
done
for page in z80recode z80recode-cli; do
  check "$page(1) says lines end in CR LF" grep -qF "CR LF" "$mandir/$page.1"
  check "$page(1) says how to get LF" grep -qF "tr \\-d \\(aq\\er\\(aq" "$mandir/$page.1"
done
check "z80recode-cli(1) says how to get LF" grep -qF ".B \\-\\-lf" "$mandir/z80recode-cli.1"
check "z80recode-cli(1) names the bug tracker once there is one" \
  grep -qx '.UR https://z80recode.example/issues' "$mandir/addressed/z80recode-cli.1"

# The options each text names: the items listed under OPTIONS in the page, and --help's.
page_options() {
  MANWIDTH=200 man -l "$mandir/z80recode-cli.1" 2>/dev/null | col -b |
    sed -n '/^OPTIONS/,/^[A-Z]/p' | grep -E '^ {7}-' | grep -oE -- '(^|[ ,])--?[a-zA-Z][-a-zA-Z]*' |
    tr -d ' ,' | sort -u
}
help_options() {
  "${emulator[@]}" "$cli" --help | grep -oE -- '(^|[ ,])--?[a-zA-Z][-a-zA-Z]*' | tr -d ' ,' | sort -u
}
help=$(help_options) page=$(page_options)
check "--help names options" test -n "$help"
for option in $help; do
  check "z80recode-cli(1) describes $option" grep -qx -- "$option" <<< "$page"
done
for option in $page; do
  check "z80recode-cli --help names $option" grep -qx -- "$option" <<< "$help"
done
check "z80recode-cli(1) is for this version" \
  grep -q "\"z80recode $("${emulator[@]}" "$cli" --version | cut -d' ' -f2)\"" "$mandir/z80recode-cli.1"

# The window takes no options; its page names the boxes by their labels.
for label in $(sed -n 's/^constexpr const char\* k\(LineNumbers\|AutoSave\)Text = "\(.*\)";/\2/p' "$layout" | tr ' ' '_'); do
  check "z80recode(1) names the box \"${label//_/ }\"" \
    grep -q "^\.B ${label//_/ }$" "$mandir/z80recode.1"
done

finish man_pages
