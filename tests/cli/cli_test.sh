#!/usr/bin/env bash
# End-to-end checks of the batch converter: exit codes, messages, files written.
# usage: cli_test.sh COMMAND...   (the converter, possibly behind an emulator)
set -u
cli=("$@")
source "$(dirname "$0")/../support/test_lib.sh"
cd "$work" || exit 1

# line 10: A, tab, LD ; then the end marker and bytes that are never read
printf '\x0a\x00\x80\x0a\xb3\x00\xff\xff\x01\x00\x81\x00' > GAME.S
printf '\x05\x00\x80\x00' > FIVE.S
cp GAME.S GAME.orig

"${cli[@]}" GAME.S FIVE.S > out 2> err; rc=$?
check "two files: exit 0" same "$rc" 0
check "two files: silent" same "$(cat out err)" ""
check "GAME.S.txt bytes" same "$(hex GAME.S.txt)" "41 09 4c 44 20 0d 0a 0d 0a"
check "source unchanged" cmp -s GAME.S GAME.orig

"${cli[@]}" -n FIVE.S; rc=$?
check "-n: exit 0" same "$rc" 0
check "-n: replaces FIVE.S.txt" same "$(hex FIVE.S.txt)" "35 20 41 0d 0a 0d 0a"

out=$("${cli[@]}" --line-numbers --stdout GAME.S | od -An -tx1 | tr -s ' \n' ' ')
check "-c writes the text, no extra line end" same "$out" " 31 30 20 41 09 4c 44 20 0d 0a "
out=$("${cli[@]}" -nc - < FIVE.S | od -An -tx1 | tr -s ' \n' ' ')
check "'-' reads standard input" same "$out" " 35 20 41 0d 0a "

# A name outside the ANSI code page (on Windows the arguments come in wide, as UTF-8 here).
uname=$(printf 'Bj\xc3\xb6rn \xe3\x82\xbd.S')
cp FIVE.S "$uname"
"${cli[@]}" -n "$uname"; rc=$?
check "non-ANSI name: exit 0" same "$rc" 0
check "non-ANSI name: saved beside it" same "$(hex "$uname.txt")" "35 20 41 0d 0a 0d 0a"

# The reasons are the system's own texts; a Windows program (run here under Wine, whose
# texts differ from Windows' own) ends its lines with CR LF.
case "${cli[-1]}" in
  *.exe) missing_reason='[^[:cntrl:]]+' folder_reason='is a folder, not a file' ;;
  *) missing_reason='No such file or directory' folder_reason='Is a directory' ;;
esac
mkdir FOLDER
"${cli[@]}" MISSING.S FOLDER GAME.S > out 2> err; rc=$?
check "failures: exit 1" same "$rc" 1
check "failures: one line each, others still done" grep -Eqz \
  "^z80recode-cli: MISSING.S: $missing_reason
z80recode-cli: FOLDER: $folder_reason
\$" <(tr -d '\r' < err)
check "missing source not created" test ! -e MISSING.S
check "no output for a missing source" test ! -e MISSING.S.txt

mkdir GAME2.S.txt && cp GAME.S GAME2.S
"${cli[@]}" GAME2.S 2> err; rc=$?
check "save failure: exit 1" same "$rc" 1
check "save failure names the output" grep -q '^z80recode-cli: .*GAME2.S.txt: ' err

for args in "" "-x GAME.S" "--bogus GAME.S" "- "; do
  # shellcheck disable=SC2086
  "${cli[@]}" $args > out 2> err; rc=$?
  check "usage error '$args': exit 2" same "$rc" 2
  check "usage error '$args': usage on stderr" grep -q '^usage: z80recode-cli' err
  check "usage error '$args': nothing on stdout" same "$(cat out)" ""
done

"${cli[@]}" --help > out; rc=$?
check "--help: exit 0 and usage" same "$rc:$(head -c 6 out)" "0:usage:"
check "--version" grep -q '^z80recode-cli [0-9]' <("${cli[@]}" --version)

finish cli
