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
  *.exe) missing_reason='[^[:cntrl:]]+' folder_reason='is a folder, not a file'
    disk_full_reason='[^[:cntrl:]]+' ;;
  *) missing_reason='No such file or directory' folder_reason='Is a directory'
    disk_full_reason='No space left on device' ;;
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

# FILE.txt of one FILE is itself one of the FILEs: converting it would replace an input.
printf '\x01\x00\x81\x00' > X && printf '\x02\x00\x82\x00' > X.txt && cp X.txt X.orig
"${cli[@]}" X X.txt > out 2> err; rc=$?
check "X X.txt: exit 1" same "$rc" 1
check "X X.txt: X is named and not converted" same "$(tr -d '\r' < err)" \
  "z80recode-cli: X: X.txt is also given as a FILE; not converted"
check "X X.txt: X.txt itself unchanged" cmp -s X.txt X.orig
check "X X.txt: X.txt still converted" same "$(hex X.txt.txt)" "41 44 44 20 0d 0a 0d 0a"
"${cli[@]}" X ./X.txt 2> err; rc=$?
check "same file by another name: exit 1" same "$rc:$(grep -c 'not converted' err)" "1:1"
check "same file by another name: X.txt unchanged" cmp -s X.txt X.orig

# Cut short inside a record: decoded as ever, exit 0, one warning.
printf '\x01\x00\xb3\x41' > CUT.S
"${cli[@]}" CUT.S GAME.S 2> err; rc=$?
check "truncated: exit 0" same "$rc" 0
check "truncated: one warning" same "$(tr -d '\r' < err)" \
  "z80recode-cli: CUT.S: warning: ends inside a line (truncated?)"
check "truncated: still saved" same "$(hex CUT.S.txt)" "4c 44 20 41 0d 0a 0d 0a"

# Many files at once: the messages still come in the order of the FILEs.
want=""
files=()
for i in $(seq 1 40); do
  if [ $((i % 3)) = 0 ]; then
    files+=("GONE$i.S"); want+="GONE$i.S"$'\n'
  else
    cp FIVE.S "M$i.S"; files+=("M$i.S")
  fi
done
"${cli[@]}" -j 8 "${files[@]}" 2> err; rc=$?
check "-j 8: exit 1 for the missing files" same "$rc" 1
check "-j 8: messages in the order of the FILEs" same \
  "$(tr -d '\r' < err | sed 's/^z80recode-cli: \([^:]*\):.*/\1/')"$'\n' "$want"
check "-j 8: the others saved" same "$(cat M*.S.txt | od -An -tx1 | tr -d ' \n')" \
  "$(for i in $(seq 1 27); do printf '41 0d 0a 0d 0a'; done | tr -d ' ')"

# A full disk, found by the writing thread of a large file: FILE.txt stays as it was.
# (Under Wine too: the small file system is reached through its Unix path.)
if [ "$(id -u)" = 0 ] && mkdir DISK && mount -t tmpfs -o size=16m tmpfs DISK 2>/dev/null; then
  { printf '\x01\x00'; head -c 100 /dev/zero | tr '\0' '\267'; printf '\x00'; } > DISK/BIG.S
  for _ in $(seq 1 16); do cat DISK/BIG.S DISK/BIG.S > DISK/TWO && mv DISK/TWO DISK/BIG.S; done
  printf 'old, good' > DISK/BIG.S.txt
  "${cli[@]}" DISK/BIG.S 2> err; rc=$?
  check "full disk: exit 1, reported" grep -Eqz \
    "^z80recode-cli: DISK/BIG.S.txt: ($disk_full_reason)
\$" <(tr -d '\r' < err)
  check "full disk: exit 1" same "$rc" 1
  check "full disk: FILE.txt as it was, nothing left behind" \
    same "$(cat DISK/BIG.S.txt):$(ls -A DISK | tr '\n' ' ')" "old, good:BIG.S BIG.S.txt "
  umount DISK
else
  echo "skipped: the full-disk case needs root to mount a small tmpfs"
fi
# Links are what a folder from an archive may hold (under Wine too, which sees the
# system's links as the files they point to): each is replaced, never written through.
printf 'precious' > OTHER && ln -sf OTHER FIVE.S.txt
cp FIVE.S L.S && ln -s L.S L.S.txt && cp L.S L.orig
cp FIVE.S H.S && ln H.S H.S.txt
"${cli[@]}" FIVE.S L.S H.S; rc=$?
check "links named FILE.txt: exit 0" same "$rc" 0
check "link to another file: replaced, its target untouched" \
  same "$(cat OTHER):$(test -L FIVE.S.txt || echo file):$(hex FIVE.S.txt)" "precious:file:41 0d 0a 0d 0a"
check "link to the source: the source untouched" cmp -s L.S L.orig
check "hard link to the source: the source untouched" cmp -s H.S L.orig
check "hard link to the source: FILE.txt saved" same "$(hex H.S.txt)" "41 0d 0a 0d 0a"

case "${cli[-1]}" in
  *.exe)
    # Wildcards, as typed in cmd. A batch file holds the line as typed: Wine would quote
    # the arguments it passes on from here.
    export Z80_WINEPREFIX; Z80_WINEPREFIX=$("${cli[0]}" --prefix-for "${cli[-1]}")
    mkdir -p glob/sub glob/DIR.S && cp "${cli[-1]}" glob/z80recode-cli.exe
    for name in A.S B.S 'c d.S' sub/X.S; do cp FIVE.S "glob/$name"; done
    in_cmd() {  # in_cmd LINE: runs LINE in cmd in glob/; prints its exit code
      printf '@%s\r\n@echo rc=%%ERRORLEVEL%%\r\n' "$1" > glob/run.bat
      (cd glob && "${cli[0]}" cmd /c run.bat > out 2> err)
      tr -d '\r' < glob/out | sed -n 's/^rc=//p'
    }
    check "cmd: *.S converts every .S file" same "$(in_cmd 'z80recode-cli *.S')" 0
    check "cmd: *.S: silent" same "$(cat glob/err)" ""
    check "cmd: *.S: each saved" same "$(hex glob/A.S.txt):$(hex glob/B.S.txt):$(hex "glob/c d.S.txt")" \
      "41 0d 0a 0d 0a:41 0d 0a 0d 0a:41 0d 0a 0d 0a"
    check "cmd: *.S: a folder that matches is left out" test ! -e glob/DIR.S.txt
    check "cmd: ?, a quoted name with a blank, a folder part" \
      same "$(in_cmd 'z80recode-cli -c ?.S "c d.S" sub\*.S')" 0
    check "cmd: ... each decoded, in order" same "$(grep -c '^A$' < <(tr -d '\r' < glob/out))" 4
    check "cmd: quoted and unmatched wildcards stay as they are" \
      same "$(in_cmd 'z80recode-cli "*.S" NOPE*.S "?".S')" 1
    check "cmd: ... and are reported as given" same "$(tr -d '\r' < glob/err | cut -d: -f2)" \
      "$(printf ' %s\n' '*.S' 'NOPE*.S' '?.S')"
    check "cmd: -j with wildcards" same "$(in_cmd 'z80recode-cli -j 2 -n *.S')" 0
    check "cmd: -j: saved again" same "$(hex glob/B.S.txt)" "35 20 41 0d 0a 0d 0a"
    ;;
  *)
    # FIFOs and devices.
    mkfifo FIFO.S.txt && cp FIVE.S FIFO.S
    timeout 10 "${cli[@]}" FIFO.S 2> err; rc=$?
    check "FIFO named FILE.txt: exit 1, no hang" same "$rc" 1
    check "FIFO named FILE.txt: left alone" test -p FIFO.S.txt
    check "FIFO named FILE.txt: reported" grep -q '^z80recode-cli: FIFO.S.txt: not a regular file$' err
    check "no file left behind" same "$(ls -A | grep -c '\.tmp$')" 0
    timeout 10 "${cli[@]}" -c /dev/zero 2> err; rc=$?
    check "a device is refused" same "$rc:$(cat err)" "1:z80recode-cli: /dev/zero: not a regular file"
    "${cli[@]}" -c /proc/self/mem > out 2> err; rc=$?
    check "read error with -c: exit 1, reported" same "$rc:$(cat err)" \
      "1:z80recode-cli: /proc/self/mem: Input/output error"
    "${cli[@]}" "$(printf 'A\033[2JB\nC\xe9.S')" 2> err
    check "control characters in a name are escaped" same "$(cat err)" \
      'z80recode-cli: A\x1b[2JB\x0aC\xe9.S: No such file or directory'
    # A chroot or container may have no /proc, through which a new FILE.txt is named.
    if [ "$(id -u)" = 0 ] && command -v unshare > /dev/null; then
      cp FIVE.S NOPROC.S
      unshare --mount --fork sh -c 'mount -t tmpfs none /proc && exec "$@"' sh "${cli[@]}" NOPROC.S
      check "without /proc: FILE.txt saved" same "$(hex NOPROC.S.txt)" "41 0d 0a 0d 0a"
    fi
    for opt in --help --version; do
      "${cli[@]}" "$opt" > /dev/full 2> err; rc=$?
      check "$opt to a full disk: exit 1" same "$rc:$(cat err)" \
        "1:z80recode-cli: standard output: No space left on device"
    done
    # -c gives the first lines while the input is still open.
    mkfifo IN OUT
    "${cli[@]}" -nc - < IN > OUT & pids+=($!)
    exec 7> IN 8< OUT
    printf '\x07\x00\x80\x00' >&7
    line=""; IFS= read -r -t 10 line <&8
    check "-c: first line before the input ends" same "$line" $'7 A\r'
    exec 7>&- 8<&-
    ;;
esac

for args in "" "-x GAME.S" "--bogus GAME.S" "- " "-j 0 GAME.S" "-jx GAME.S" "GAME.S -j"; do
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
