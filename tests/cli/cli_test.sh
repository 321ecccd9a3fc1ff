#!/usr/bin/env bash
# End-to-end checks of the batch converter: exit codes, messages, files written.
# usage: cli_test.sh COMMAND...   (the converter, possibly behind an emulator)
set -u
cli=("$@")
source "$(dirname "$0")/../support/test_lib.sh"
cd "$work" || exit 1
on_wine=0
case "${cli[-1]}" in *.exe) on_wine=1 ;; esac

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

# FILE.txt of one FILE is itself one of the FILEs (-f: a name ending in .txt is converted
# too): converting it would replace an input.
printf '\x01\x00\x81\x00' > X && printf '\x02\x00\x82\x00' > X.txt && cp X.txt X.orig
"${cli[@]}" -f X X.txt > out 2> err; rc=$?
check "-f X X.txt: exit 1" same "$rc" 1
check "-f X X.txt: X is named and not converted" same "$(tr -d '\r' < err)" \
  "z80recode-cli: X: X.txt is also given as a FILE; not converted"
check "-f X X.txt: X.txt itself unchanged" cmp -s X.txt X.orig
check "-f X X.txt: X.txt still converted" same "$(hex X.txt.txt)" "41 44 44 20 0d 0a 0d 0a"
"${cli[@]}" --force X ./X.txt 2> err; rc=$?
check "same file by another name: exit 1" same "$rc:$(grep -c 'not converted' err)" "1:1"
check "same file by another name: X.txt unchanged" cmp -s X.txt X.orig

# Cut short inside a record: decoded as ever, exit 0, one warning.
printf '\x01\x00\xb3\x41' > CUT.S
"${cli[@]}" CUT.S GAME.S 2> err; rc=$?
check "truncated: exit 0" same "$rc" 0
check "truncated: one warning" same "$(tr -d '\r' < err)" \
  "z80recode-cli: CUT.S: warning: ends inside a line (truncated?)"
check "truncated: still saved" same "$(hex CUT.S.txt)" "4c 44 20 41 0d 0a 0d 0a"

# The .txt rule is for files that are there: a FILE.txt that is not fails as missing.
cp GAME.S THERE.txt
while IFS='|' read -r file want_rc want_err; do
  "${cli[@]}" "$file" > out 2> err; rc=$?
  check "$file: exit $want_rc, messages" grep -Eqz "^$want_rc:$want_err
\$" <(printf '%s:' "$rc"; tr -d '\r' < err)
  check "$file: nothing saved" test ! -e "$file.txt"
done <<TABLE
GONE.txt|1|z80recode-cli: GONE.txt: $missing_reason
GONE.S.TXT|1|z80recode-cli: GONE.S.TXT: $missing_reason
THERE.txt|0|z80recode-cli: THERE.txt: already ends in \.txt -- unchanged
TABLE

# Habits of gzip and zstd: no FILE filters standard input to standard output (on a
# terminal it is a usage error, as nothing would come); -k is what the converter always
# does; -t decodes and writes nothing.
"${cli[@]}" < GAME.S > out 2> err; rc=$?
check "no FILE: a filter" same "$rc:$(hex out):$(cat err)" "0:41 09 4c 44 20 0d 0a:"
"${cli[@]}" -n --lf < GAME.S > out 2> err; rc=$?
check "no FILE: a filter, with options" same "$rc:$(hex out):$(cat err)" "0:31 30 20 41 09 4c 44 20 0a:"
"${cli[@]}" -k GAME.S && "${cli[@]}" --keep -n FIVE.S; rc=$?
check "-k, --keep: FILE kept, FILE.txt saved" \
  same "$rc:$(cmp -s GAME.S GAME.orig && echo kept):$(hex FIVE.S.txt)" "0:kept:35 20 41 0d 0a 0d 0a"

# -t over whole and damaged sources: which, and where (the offset of the record cut short,
# or where the records end without the end marker). Bytes after the end marker are
# padding, noted under -v only.
printf '\x0a\x00\x80\x00\xff\xff' > WHOLE.S
printf '\x0a\x00\x80\x00\xff\xff\x00\x00\x00' > PADDED.S
printf '\x0a\x00\x80\x00\x14\x00\xb3' > CUT2.S
printf '\x0a\x00\x80\x00\x14' > LONE.S
printf '\x0a\x00\x80\x00\x14\x00\x81\x00' > NOEND.S
: > EMPTY.S
mkdir -p TESTED && cp WHOLE.S PADDED.S CUT2.S LONE.S NOEND.S EMPTY.S TESTED/
before=$(listing TESTED)
while IFS='|' read -r options files want_rc want_err; do
  # shellcheck disable=SC2086
  (cd TESTED && exec "${cli[@]}" $options $files) > out 2> err; rc=$?
  # shellcheck disable=SC2059 # the table holds printf escapes
  check "$options $files: exit $want_rc, lines" same "$rc:$(tr -d '\r' < err)" "$want_rc:$(printf "$want_err")"
  check "$options $files: nothing written" same "$(cat out):$(listing TESTED)" ":$before"
done <<'TABLE'
-t|WHOLE.S PADDED.S|0|
-t|WHOLE.S CUT2.S LONE.S NOEND.S EMPTY.S|1|z80recode-cli: CUT2.S: ends inside the record at byte 4 (truncated?)\nz80recode-cli: LONE.S: ends inside the record at byte 4 (truncated?)\nz80recode-cli: NOEND.S: no end marker (the records end at byte 8)\nz80recode-cli: EMPTY.S: no end marker (the records end at byte 0)
--test -v|WHOLE.S PADDED.S CUT2.S|1|z80recode-cli: WHOLE.S: OK\nz80recode-cli: PADDED.S: OK, 3 bytes after the end marker at byte 4\nz80recode-cli: CUT2.S: ends inside the record at byte 4 (truncated?)
-tq|CUT2.S NOEND.S|1|
-tq|WHOLE.S|0|
-t -j 4|NOEND.S WHOLE.S CUT2.S|1|z80recode-cli: NOEND.S: no end marker (the records end at byte 8)\nz80recode-cli: CUT2.S: ends inside the record at byte 4 (truncated?)
TABLE
(cd TESTED && exec "${cli[@]}" -t) < CUT2.S > out 2> err; rc=$?
check "-t, no FILE: standard input tested" same "$rc:$(tr -d '\r' < err)" \
  "1:z80recode-cli: -: ends inside the record at byte 4 (truncated?)"

# On a terminal (a pty of the test's own; Wine gives a Windows program no console there):
# no FILE is a usage error; the progress line of a long run is drawn on standard error,
# then taken away, and never drawn into a pipe or with -q.
on_terminal() { python3 "$(dirname "$0")/../support/on_terminal.py" "$@"; }
if [ "$on_wine" = 1 ]; then
  echo "skipped under Wine: no console on a Unix terminal"
elif ! command -v python3 > /dev/null; then
  echo "skipped: the terminal cases need python3 for their pty"
else
  on_terminal 0 tty.log "${cli[@]}" > out 2> err; rc=$?
  check "no FILE on a terminal: a usage error" \
    same "$rc:$(head -n1 err)" "2:z80recode-cli: no FILE given"
  # A run made long by its standard input, which comes after a second.
  { sleep 1.5; cat GAME.S; } | on_terminal 2 tty.log "${cli[@]}" -c - FIVE.S > out; rc=$?
  check "progress: the texts on standard output" same "$rc:$(hex out)" "0:41 09 4c 44 20 0d 0a 41 0d 0a"
  check "progress: drawn" grep -q $'^\rz80recode-cli: 1 of 1 files, 0.0 MB, 0.0 MB/s' tty.log
  check "progress: taken away at the end" \
    same "$(tail -c 1 tty.log | hex /dev/stdin):$(tr -d -c '\r' < tty.log | wc -c)" "0d:3"
  { sleep 1.5; cat GAME.S; } | on_terminal 2 tty.log "${cli[@]}" -q -c - FIVE.S > out; rc=$?
  check "progress: none with -q" same "$rc:$(cat tty.log)" "0:"
  { sleep 1.5; cat GAME.S; } | on_terminal 12 tty.log "${cli[@]}" -c - FIVE.S; rc=$?
  check "progress: none over a text on the same terminal" \
    same "$rc:$(tr -d '\r\n' < tty.log | hex /dev/stdin)" "0:41 09 4c 44 20 41"
  { sleep 1.5; cat GAME.S; } | "${cli[@]}" -c - FIVE.S > out 2> err; rc=$?
  check "progress: none in a pipe" same "$rc:$(cat err)" "0:"
fi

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
    check "cmd: /? is the help, not a pattern" same "$(in_cmd 'z80recode-cli /?'):$(head -c 6 glob/out)" "0:usage:"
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
    # /proc is hidden in a mount namespace of its own; its propagation is made private on
    # /proc alone, since in a chroot / itself is no mount point and cannot be changed.
    without_proc() {
      unshare --mount --propagation unchanged --fork sh -c \
        'mount --make-private /proc && mount -t tmpfs none /proc && exec "$@"' sh "$@"
    }
    if [ "$(id -u)" != 0 ] || ! command -v unshare > /dev/null; then
      echo "skipped: hiding /proc needs root and unshare"
    elif ! why=$(without_proc true 2>&1); then
      echo "skipped: hiding /proc needs a mount namespace: ${why:-unshare failed}"
    else
      cp FIVE.S NOPROC.S
      without_proc "${cli[@]}" NOPROC.S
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

# Under qemu-user (the arm64 build's emulator, cmake/arm64-run.sh).
on_qemu=0
case "${cli[0]}" in *arm64-run.sh | *qemu-*) on_qemu=1 ;; esac
# A source of 2^DOUBLINGS lines of 100 LDIR each, and the text it is saved as.
write_ldir_source() {  # write_ldir_source SOURCE DOUBLINGS [TEXT]
  local line
  { printf '\x01\x00'; head -c 100 /dev/zero | tr '\0' '\267'; printf '\x00'; } > "$1"
  line=$(printf 'LDIR%.0s' $(seq 100))
  [ -z "${3:-}" ] || printf '%s\r\n' "$line" > "$3"
  for _ in $(seq 1 "$2"); do
    cat "$1" "$1" > "$1.two" && mv "$1.two" "$1"
    [ -z "${3:-}" ] || { cat "$3" "$3" > "$3.two" && mv "$3.two" "$3"; }
  done
  [ -z "${3:-}" ] || printf '\r\n' >> "$3"
}
write_ldir_source MID.S 9 MID.txt     # 206 kB of text: written on the converting thread
write_ldir_source BIG.S 14 BIG.txt    # 6.6 MB: the last of it on the writing thread
printf '\x01\x00\xb3\x41' > WARN.S  # ends inside a line: a warning
printf 'LD A\r\n\r\n' > WARN.txt
printf '\x41\x0d\x0a\x0d\x0a' > FIVE.txt

if [ "$on_wine" = 1 ]; then
  echo "skipped under Wine: a Unix file-size limit stops Wine itself; Windows has none"
else
  # A file-size limit (ulimit -f, in kB) fails the one FILE that passes it, FILE.txt left
  # as it was and nothing left behind, and the others go on.
  for row in "100 -j1 MID.S.txt BIG.S.txt" "100 -j8 MID.S.txt BIG.S.txt" "4500 -j8 BIG.S.txt"; do
    read -r limit jobs too_large <<< "$row"
    rm -rf LIMIT WANT && mkdir LIMIT WANT
    cp FIVE.S MID.S BIG.S LIMIT/ && printf 'old, good' > LIMIT/BIG.S.txt
    cp -r LIMIT/. WANT/ && cp FIVE.txt WANT/FIVE.S.txt
    [ "$too_large" = BIG.S.txt ] && cp MID.txt WANT/MID.S.txt
    want=""
    for f in $too_large; do want+="z80recode-cli: LIMIT/$f: File too large"$'\n'; done
    (ulimit -f "$limit" && exec "${cli[@]}" "$jobs" LIMIT/MID.S LIMIT/FIVE.S LIMIT/BIG.S) 2> err
    rc=$?
    check "ulimit -f $limit, $jobs: exit 1, each FILE.txt too large named" \
      same "$rc:$(cat err)" "1:${want%$'\n'}"
    check "ulimit -f $limit, $jobs: FILE.txt as it was, the others saved, nothing left" \
      same "$(listing LIMIT)" "$(listing WANT)"
  done
  (ulimit -f 100 && exec "${cli[@]}" -c MID.S > out) 2> err; rc=$?
  check "ulimit -f with -c: exit 1, standard output named" \
    same "$rc:$(cat err)" "1:z80recode-cli: standard output: File too large"
fi

thread_uid=$((1500000000 + $$))
thread_user=(setpriv "--reuid=$thread_uid" "--regid=$thread_uid" --clear-groups)
if [ "$on_wine" = 1 ]; then
  echo "skipped under Wine: its own server and threads count against a process limit"
elif [ "$on_qemu" = 1 ]; then
  echo "skipped under qemu-user: qemu starts threads of its own for the program, which a" \
    "process limit refuses before the converter runs"
elif [ "$(id -u)" = 0 ] && ! why=$("${thread_user[@]}" true 2>&1); then
  # Root itself is never held to the limit.
  echo "skipped: the thread limit needs a user id of its own: ${why:-setpriv failed}"
else
  # No more threads to be had (ulimit -u, a container's pids limit): every FILE is still
  # converted, on the threads there are. The limit counts every process of the user, so
  # as root the converter runs as a user id no one else has: the limit is then exact (1:
  # no other thread at all, 3: two more). Not as root it is the user's own, already
  # reached: no other thread.
  runner=() bin=("${cli[@]}")
  if [ "$(id -u)" = 0 ]; then
    runner=("${thread_user[@]}")
    mkdir -m 711 BIN && cp "${cli[-1]}" BIN/ && bin=("${cli[@]:0:${#cli[@]}-1}" "$PWD/BIN/$(basename "${cli[-1]}")")
    chmod 711 "$work"
  fi
  for limit in 1 2 3; do
    rm -rf THREADS WANT && mkdir THREADS WANT
    cp FIVE.S WARN.S BIG.S THREADS/ && cp FIVE.S THREADS/F2.S && cp WARN.S THREADS/W2.S
    cp -r THREADS/. WANT/
    for f in FIVE F2; do cp FIVE.txt "WANT/$f.S.txt"; done
    for f in WARN W2; do cp WARN.txt "WANT/$f.S.txt"; done
    cp BIG.txt WANT/BIG.S.txt
    [ -z "${runner[*]}" ] || chown "$thread_uid:$thread_uid" THREADS
    (cd THREADS && ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
      exec "${runner[@]}" prlimit "--nproc=$limit" -- "${bin[@]}" -j 8 \
        WARN.S FIVE.S GONE.S BIG.S W2.S F2.S) > out 2> err; rc=$?
    check "thread limit $limit: exit 1 for the missing FILE, messages in order" same "$rc:$(cat out err)" \
      "1:z80recode-cli: WARN.S: warning: ends inside a line (truncated?)
z80recode-cli: GONE.S: No such file or directory
z80recode-cli: W2.S: warning: ends inside a line (truncated?)"
    check "thread limit $limit: every FILE.txt saved, nothing left" \
      same "$(listing THREADS)" "$(listing WANT)"
  done
fi

if [ "$on_wine" = 1 ]; then
  echo "skipped under Wine: Wine itself takes a closed descriptor for its server's socket" \
    "and hangs; a Windows program never sees a closed Unix descriptor"
else
  # A closed standard stream: no file opened later may take its number, so no message can
  # end up in a FILE.txt or in the text of -c, and reading or writing it still fails.
  rm -rf CLOSED && mkdir CLOSED
  files=() want_warnings=""
  for i in $(seq 10 69); do
    if [ $((i % 2)) = 0 ]; then
      cp WARN.S "CLOSED/F$i.S"; want_warnings+="z80recode-cli: CLOSED/F$i.S: warning: ends inside a line (truncated?)"$'\n'
    else
      cp FIVE.S "CLOSED/F$i.S"
    fi
    files+=("CLOSED/F$i.S")
  done
  for closed in '2>&-' '<&-' '>&-' '<&- >&- 2>&-'; do
    rm -f CLOSED/*.txt
    eval 'timeout 60 "${cli[@]}" -j 8 "${files[@]}"' "$closed" 2> err; rc=$?
    [[ "$closed" = *2* ]] && want="" || want=$want_warnings
    check "$closed: exit 0, the warnings where they belong" same "$rc:$(tr -d '\r' < err)" "0:${want%$'\n'}"
    bad=""
    for i in $(seq 10 69); do
      if [ $((i % 2)) = 0 ]; then cmp -s "CLOSED/F$i.S.txt" WARN.txt || bad+=" F$i"
      else cmp -s "CLOSED/F$i.S.txt" FIVE.txt || bad+=" F$i"; fi
    done
    check "$closed: every FILE.txt exactly its text" same "$bad" ""
    check "$closed: nothing left behind" same "$(ls -A CLOSED | grep -vc '^F[0-9]*\.S\(\.txt\)\?$')" 0
  done
  "${cli[@]}" -c WARN.S FIVE.S 2>&- > out; rc=$?
  check "-c 2>&-: the text alone on standard output" same "$rc:$(hex out)" \
    "0:4c 44 20 41 0d 0a 41 0d 0a"
  "${cli[@]}" -c FIVE.S >&- 2> err; rc=$?
  check "-c >&-: exit 1, reported" same "$rc:$(cat err)" \
    "1:z80recode-cli: standard output: Bad file descriptor"
  "${cli[@]}" -c - <&- > out 2> err; rc=$?
  check "-c - <&-: exit 1, reported, nothing written" same "$rc:$(cat err out)" \
    "1:z80recode-cli: -: Bad file descriptor"
fi

# -c with standard output appended to one of its FILEs: that FILE is not read (it would
# grow for ever), the others are. ulimit -f only guards this test against that.
for row in "A:>>A:1:A" "./A:>>A:1:./A" "HARD:>>A:1:HARD" "-:<A >>A:1:-" "FIVE.S A FIVE.S:>>A:1:A" \
           "A:>A:1:A" "FIVE.S:>A:0:"; do
  IFS=: read -r args redirect want_rc refused <<< "$row"
  rm -rf SELF WANT && mkdir SELF WANT
  cp FIVE.S SELF/A && ln SELF/A SELF/HARD && cp FIVE.S SELF/FIVE.S
  cp FIVE.S WANT/A && cp FIVE.S WANT/FIVE.S
  case "$row" in
    "FIVE.S A FIVE.S:"*) printf 'A\r\nA\r\n' >> WANT/A ;;
    "A:>A:"*) : > WANT/A ;;
    "FIVE.S:>A:"*) printf 'A\r\n' > WANT/A ;;
  esac
  cp WANT/A WANT/HARD
  want=""
  [ -z "$refused" ] || want="z80recode-cli: $refused: input file is output file"
  # shellcheck disable=SC2086
  (cd SELF && ulimit -f 65536 && eval 'exec timeout 20 "${cli[@]}" -c' $args "$redirect") 2> err
  rc=$?
  check "-c $args $redirect: exit $want_rc, the FILE named" same "$rc:$(tr -d '\r' < err)" "$want_rc:$want"
  check "-c $args $redirect: the folder after" same "$(listing SELF)" "$(listing WANT)"
done

# The same FILE named twice, by path or through a linked folder, while its FILE.txt does
# not exist yet: converted once, with one set of messages, however many at once. A hard
# link of another name has a FILE.txt of its own.
rows=("a a" "a ./a" "a sub/../a" "a link/a" "w ./w w" "a h" "gone gone")
[ "$on_wine" = 1 ] && rows+=("a A")  # Windows names are the same whatever their case
for args in "${rows[@]}"; do
  rm -rf TWICE WANT && mkdir -p TWICE/sub WANT/sub
  cp FIVE.S TWICE/a && ln TWICE/a TWICE/h && ln -s . TWICE/link && cp WARN.S TWICE/w
  cp -r TWICE/. WANT/
  want="" want_rc=0
  for f in $args; do
    case "$f" in
      *a|A) cp FIVE.txt WANT/a.txt ;;
      h) cp FIVE.txt WANT/h.txt ;;
      *w) cp WARN.txt WANT/w.txt; want="z80recode-cli: w: warning: ends inside a line (truncated?)" ;;
      gone) want="z80recode-cli: gone: No such file or directory" want_rc=1 ;;
    esac
  done
  # shellcheck disable=SC2086
  (cd TWICE && exec "${cli[@]}" -j 8 $args) > out 2> err; rc=$?
  if [ "$on_wine" = 1 ] && [ "$args" = "gone gone" ]; then sed -i 's/: [^:]*$/: No such file or directory/' err; fi
  check "-j 8 $args: exit $want_rc, one set of messages" same "$rc:$(cat out err | tr -d '\r')" "$want_rc:$want"
  check "-j 8 $args: the folder after" same "$(listing TWICE)" "$(listing WANT)"
done

# An option-like name (from a glob, say) is shown escaped like any name: it cannot set the
# terminal's title or clear its screen.
while IFS='|' read -r arg want; do
  # shellcheck disable=SC2059 # the table holds printf escapes
  arg=$(printf -- "$arg")
  "${cli[@]}" "$arg" FIVE.S > out 2> err; rc=$?
  check "usage error, escaped: $want" same "$rc:$(head -n1 err | tr -d '\r')" "2:z80recode-cli: $want"
  check "usage error, escaped: no control character shown" \
    same "$(tr -d '\r\n' < err | LC_ALL=C tr -d '[:print:]' | LC_ALL=C grep -c '[[:cntrl:]]')" 0
done <<'TABLE'
--\033]0;pwned\a\033[2J|unknown option --\x1b]0;pwned\x07\x1b[2J
-\033[2J|unknown option -\x1b
-n\177|unknown option -\x7f
-\302\2332J|unknown option -\xc2\x9b2J
-j\033[2J|-j needs a number of files from 1 to 4096, not '\x1b[2J'
--jobs=\r9|--jobs needs a number of files from 1 to 4096, not '\x0d9'
TABLE

for args in "-o ." "-x GAME.S" "--bogus GAME.S" "- " "-j 0 GAME.S" "-jx GAME.S" "GAME.S -j" \
            "--l GAME.S" "--force=1 GAME.S" "GAME.S -o" "-c -o . GAME.S" "--=x GAME.S"; do
  # shellcheck disable=SC2086
  "${cli[@]}" $args < /dev/null > out 2> err; rc=$?
  check "usage error '$args': exit 2" same "$rc" 2
  check "usage error '$args': one line, then where to look" \
    same "$(tr -d '\r' < err | sed 1d):$(wc -l < err)" "Try 'z80recode-cli --help' for more.:2"
  check "usage error '$args': nothing on stdout" same "$(cat out)" ""
done

"${cli[@]}" --help > out; rc=$?
check "--help: exit 0 and usage" same "$rc:$(head -c 6 out)" "0:usage:"
check "--version" grep -q '^z80recode-cli [0-9]' <("${cli[@]}" --version)

finish cli
