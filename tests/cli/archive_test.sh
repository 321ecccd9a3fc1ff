#!/usr/bin/env bash
# The converter on whole archives: a converted folder run again, an output folder, walks
# of folders with hostile names, LF line ends for git, quiet and verbose, limits.
# usage: archive_test.sh COMMAND...   (the converter, possibly behind an emulator)
set -u
cli=("$@")
source "$(dirname "$0")/../support/test_lib.sh"
cd "$work" || exit 1

on_wine=0
case "${cli[-1]}" in *.exe) on_wine=1 ;; esac
# Messages as Linux shows them: a Windows program ends its lines in CR LF and joins the
# names it finds in a folder with "\".
messages() { tr -d '\r' < "$1" | tr '\\' /; }

printf '\x05\x00\x80\x00' > FIVE.S          # "A"
printf '\x0a\x00\x80\x0a\xb3\x00\xff\xff' > GAME.S  # "A", tab, "LD "
printf '\x01\x00\xb3\x41' > CUT.S           # ends inside a line: a warning
fresh() {  # fresh FOLDER...: empty folders
  rm -rf "$@" && mkdir -p "$@"
}

# A converted folder run again: its FILE.txt files are left alone (a note each, exit 0),
# its sources converted again; -q takes the notes away, -f converts the FILE.txt too.
fresh RERUN WANT
cp FIVE.S RERUN/F1.S && cp GAME.S RERUN/F2.S
(cd RERUN && exec "${cli[@]}" ./*) > out 2> err; rc=$?
check "first run: exit 0, silent" same "$rc:$(cat out err)" "0:"
cp RERUN/* WANT/
while IFS='|' read -r options want_rc want_err want_also; do
  # shellcheck disable=SC2086
  (cd RERUN && exec "${cli[@]}" $options ./*) > out 2> err; rc=$?
  # shellcheck disable=SC2059 # the table holds printf escapes
  check "run again ${options:-plain}: exit $want_rc, messages" \
    same "$rc:$(messages err)" "$want_rc:$(printf "$want_err")"
  # A FILE.txt converted after all (-f): its own FILE.txt, as -c decodes it.
  for f in $want_also; do { "${cli[@]}" -c "WANT/$f" 2> /dev/null; printf '\r\n'; } > "WANT/$f.txt"; done
  check "run again ${options:-plain}: the folder after" same "$(listing RERUN)" "$(listing WANT)"
done <<'TABLE'
|0|z80recode-cli: ./F1.S.txt: already ends in .txt -- unchanged\nz80recode-cli: ./F2.S.txt: already ends in .txt -- unchanged|
-q|0||
-f|1|z80recode-cli: ./F1.S: ./F1.S.txt is also given as a FILE; not converted\nz80recode-cli: ./F1.S.txt: warning: ends inside a line (truncated?)\nz80recode-cli: ./F2.S: ./F2.S.txt is also given as a FILE; not converted\nz80recode-cli: ./F2.S.txt: warning: ends inside a line (truncated?)|F1.S.txt F2.S.txt
TABLE
cp GAME.S NOTES.txt
"${cli[@]}" -c NOTES.txt > out 2> err; rc=$?
check "-c has no .txt rule: a filter decodes what it is given" same "$rc:$(hex out)" "0:41 09 4c 44 20 0d 0a"

# -q drops warnings, never errors; -v names each FILE.txt written.
fresh QV && cp CUT.S FIVE.S QV/
(cd QV && exec "${cli[@]}" -q CUT.S GONE.S FIVE.S) 2> err; rc=$?
check "-q: the error alone" same "$rc:$(messages err | sed 's/: [^:]*$/: -/')" "1:z80recode-cli: GONE.S: -"
(cd QV && exec "${cli[@]}" -v CUT.S FIVE.S) 2> err; rc=$?
check "-v: each FILE.txt named, the warning too" same "$rc:$(messages err)" "0:z80recode-cli: CUT.S: warning: ends inside a line (truncated?)
z80recode-cli: CUT.S: saved as CUT.S.txt
z80recode-cli: FIVE.S: saved as FIVE.S.txt"
(cd QV && exec "${cli[@]}" -vq CUT.S) 2> err; rc=$?
check "-v then -q: the last one counts" same "$rc:$(messages err)" "0:"

# --lf: every line end LF, the saved file's last one too, with and without an output folder.
fresh LF LF/OUT && cp GAME.S LF/
(cd LF && "${cli[@]}" --lf -n GAME.S && "${cli[@]}" --lf -o OUT GAME.S); rc=$?
check "--lf: exit 0" same "$rc" 0
check "--lf: FILE.txt bytes" same "$(hex LF/GAME.S.txt)" "31 30 20 41 09 4c 44 20 0a 0a"
check "--lf -o: FILE.txt bytes" same "$(hex LF/OUT/GAME.S.txt)" "41 09 4c 44 20 0a 0a"
check "--lf -c: the text bytes" same "$("${cli[@]}" -c --lf LF/GAME.S CUT.S 2> /dev/null | od -An -tx1 | tr -s ' \n' ' ')" \
  " 41 09 4c 44 20 0a 4c 44 20 41 0a "
check "--lf with a large text: no CR at all" \
  same "$(head -c 3000000 /dev/zero | tr '\0' '\267' | { printf '\x01\x00'; cat; printf '\x00\x02\x00\x80\x00'; } |
          "${cli[@]}" -c --lf - | tr -d -c '\r\n' | od -An -c | tr -s ' \n' ' ')" " \n \n "

# -o: into an empty folder and a full one, the sources' folders untouched; a name twice
# from two folders is refused for the second; what the folder holds is left alone.
while IFS='|' read -r name files want_rc want_err; do
  fresh OUTDIR OUTDIR/a OUTDIR/b OUTDIR/OUT WANT
  cp FIVE.S OUTDIR/a/F.S && cp GAME.S OUTDIR/b/G.S && cp GAME.S OUTDIR/b/F.S
  if [ "$name" = full ]; then
    printf 'old' > OUTDIR/OUT/F.S.txt && printf 'theirs' > OUTDIR/OUT/OTHER && mkdir OUTDIR/OUT/G.S.txt
  fi
  cp -r OUTDIR/. WANT/
  case "$name" in
    empty) cp WANT/a/F.S WANT/b/G.S WANT/ && (cd WANT && "${cli[@]}" F.S G.S && mv F.S.txt G.S.txt OUT/ && rm F.S G.S) ;;
    full|twice) cp WANT/a/F.S WANT/F.S && (cd WANT && "${cli[@]}" F.S && mv F.S.txt OUT/ && rm F.S) ;;
  esac
  # shellcheck disable=SC2086
  (cd OUTDIR && exec "${cli[@]}" -o OUT $files) > out 2> err; rc=$?
  check "-o, $name: exit $want_rc, messages" same "$rc:$(messages err)" "$want_rc:$want_err"
  check "-o, $name: the folders after" same "$(cd OUTDIR && find . | LC_ALL=C sort)" "$(cd WANT && find . | LC_ALL=C sort)"
  check "-o, $name: FILE.txt files" same "$(listing OUTDIR/OUT)" "$(listing WANT/OUT)"
done <<'TABLE'
empty|a/F.S b/G.S|0|
full|a/F.S b/G.S|1|z80recode-cli: OUT/G.S.txt: not a regular file
twice|a/F.S b/F.S|1|z80recode-cli: b/F.S: same OUT/F.S.txt as a/F.S; not converted
TABLE
"${cli[@]}" -o NOPE FIVE.S 2> err; rc=$?
check "-o, a folder that is not there: exit 1, not made" \
  same "$rc:$(messages err | cut -d: -f1,2):$(test -e NOPE && echo made)" "1:z80recode-cli: NOPE:"
check "-o, a folder that is not there: nothing saved" test ! -e FIVE.S.txt

# -r: every regular file in and below a folder given as FILE, in the order of the names'
# bytes; links and FIFOs skipped (noted under -v); the FILE.txt files already there left
# alone; with -o the tree from the folder's own name down, made inside the folder only.
make_tree() {  # make_tree: TREE/src, fresh
  fresh TREE TREE/src/a/deep TREE/src/b TREE/OUT TREE/elsewhere
  cp FIVE.S TREE/src/Z.S && cp GAME.S TREE/src/a/A.S && cp FIVE.S TREE/src/a/deep/C.S
  cp CUT.S TREE/src/b/B.S && printf 'old' > TREE/src/a/A.S.txt
  if [ "$on_wine" = 0 ]; then
    ln -s ../elsewhere TREE/src/linked && cp FIVE.S TREE/elsewhere/L.S && ln -s Z.S TREE/src/zlink.S
    mkfifo TREE/src/fifo
  fi
}
want_saved="src/Z.S src/a/A.S src/a/deep/C.S src/b/B.S"
make_tree
(cd TREE && exec "${cli[@]}" -r src) > out 2> err; rc=$?
check "-r: exit 0, the warning alone" same "$rc:$(messages err)" \
  "0:z80recode-cli: src/b/B.S: warning: ends inside a line (truncated?)"
check "-r: each FILE.txt beside its source, the old one replaced" \
  same "$(cd TREE && find src elsewhere -name '*.txt' | LC_ALL=C sort | tr '\n' ' '):$(hex TREE/src/a/A.S.txt)" \
  "src/Z.S.txt src/a/A.S.txt src/a/deep/C.S.txt src/b/B.S.txt :41 09 4c 44 20 0d 0a 0d 0a"
(cd TREE && exec "${cli[@]}" -rv src) > out 2> err; rc=$?
want="z80recode-cli: src/Z.S: saved as src/Z.S.txt
z80recode-cli: src/Z.S.txt: ends in .txt; skipped
z80recode-cli: src/a/A.S: saved as src/a/A.S.txt
z80recode-cli: src/a/A.S.txt: ends in .txt; skipped
z80recode-cli: src/a/deep/C.S: saved as src/a/deep/C.S.txt
z80recode-cli: src/a/deep/C.S.txt: ends in .txt; skipped
z80recode-cli: src/b/B.S: warning: ends inside a line (truncated?)
z80recode-cli: src/b/B.S: saved as src/b/B.S.txt
z80recode-cli: src/b/B.S.txt: ends in .txt; skipped"
[ "$on_wine" = 1 ] || want=$(printf '%s\n' "$want" \
  "z80recode-cli: src/fifo: not a regular file; skipped" \
  "z80recode-cli: src/linked: a link; not followed" \
  "z80recode-cli: src/zlink.S: a link; not followed" | LC_ALL=C sort -t: -k2,2 -s)
check "-rv run again: in name order, what is skipped noted" same "$rc:$(messages err)" "0:$want"

# A folder that cannot be read, or can be read but not entered, fails its own part of
# the walk only. Root passes mode bits by: as root the walk runs as nobody.
as_user=()
[ "$(id -u)" != 0 ] || ! command -v setpriv > /dev/null ||
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
[ "${#as_user[@]}" = 0 ] || chmod a+rx "$work"
if [ "$on_wine" = 1 ] || { [ "$(id -u)" = 0 ] && [ "${#as_user[@]}" = 0 ]; }; then
  echo "skipped: an unreadable folder needs a user that mode bits stop, and Unix modes"
elif [ "${#as_user[@]}" != 0 ] && ! why=$(cd "$work" && "${as_user[@]}" "${cli[@]}" --version 2>&1 > /dev/null); then
  # A build in a folder that nobody may enter (root's home): an emulator and the libraries
  # it loads from the build are out of that user's reach.
  echo "skipped: an unreadable folder needs the converter to run as nobody: ${why:-it does not}"
else
  while IFS='|' read -r mode what; do
    make_tree && chmod -R a+rwX TREE && chmod "$mode" TREE/src/a
    (cd TREE && exec "${as_user[@]}" "${cli[@]}" -r src) > out 2> err; rc=$?
    chmod 755 TREE/src/a
    check "-r, a folder that $what: exit 1, named, the others saved" \
      same "$rc:$(messages err | head -n1):$(ls TREE/src/b | tr "\n" " ")" \
      "1:z80recode-cli: src/a: Permission denied:B.S B.S.txt "
  done <<'TABLE'
000|cannot be read
644|can be listed but not entered
TABLE
fi

# -t -r: every source of the tree tested, nothing written.
make_tree
before=$(cd TREE && find . | LC_ALL=C sort)
(cd TREE && exec "${cli[@]}" -t -r src) > out 2> err; rc=$?
check "-t -r: exit 1, the damaged sources in walk order" same "$rc:$(messages err)" \
  "1:z80recode-cli: src/Z.S: no end marker (the records end at byte 4)
z80recode-cli: src/a/deep/C.S: no end marker (the records end at byte 4)
z80recode-cli: src/b/B.S: ends inside the record at byte 0 (truncated?)"
check "-t -r: nothing written" same "$(cd TREE && find . | LC_ALL=C sort)" "$before"

# Folders swapped for links to a folder outside the tree while the walk runs: one
# listed but not yet entered is a link when the walk comes to it (not followed); the one
# the walk is in goes on where it was moved to, through the handle the walk holds. The
# walk is held inside tree/b by its messages, which fill a pipe no one reads yet.
if [ "$on_wine" = 0 ]; then
  fresh SWAP SWAP/tree/b SWAP/tree/c SWAP/T
  for i in $(seq 1000 3999); do cp FIVE.S "SWAP/tree/b/F$i.S"; done
  cp FIVE.S SWAP/tree/c/F.S && cp FIVE.S SWAP/T/F.S && cp FIVE.S SWAP/T/F1000.S && cp FIVE.S SWAP/T/F3999.S
  mkfifo SWAP/messages
  (cd SWAP && exec "${cli[@]}" -v -j 1 -r tree 2> messages) & pid=$!
  exec 3< SWAP/messages
  waitfor 60 test -e SWAP/tree/b/F1000.S.txt
  mv SWAP/tree/b SWAP/b.moved && ln -s ../T SWAP/tree/b
  mv SWAP/tree/c SWAP/c.moved && ln -s ../T SWAP/tree/c
  cat <&3 > SWAP/err
  exec 3<&-
  wait "$pid"; rc=$?
  check "swapped folders: exit 0, the link noted" \
    same "$rc:$(grep -v ': saved as ' SWAP/err | head -n 3)" "0:z80recode-cli: tree/c: a link; not followed"
  check "swapped folders: nothing outside the tree" same "$(cd SWAP/T && echo *)" "F.S F1000.S F3999.S"
  check "swapped folders: the one walked saved where it went" same "$(find SWAP/b.moved -name '*.txt' | wc -l)" 3000
  check "swapped folders: the one not entered untouched" same "$(cd SWAP/c.moved && echo *)" "F.S"
fi

# The FILEs as given with -o and -r: whatever the path to a folder ("..", absolute, ".",
# a trailing "/"), its tree lands under the folder's own name, or straight in DIR.
while IFS='|' read -r from args under; do
  make_tree
  # shellcheck disable=SC2086
  (cd "TREE/$from" && exec "${cli[@]}" -q -r -o "$work/TREE/OUT" ${args//WORK/$work}) > out 2> err; rc=$?
  want=""
  for f in $want_saved; do want+="$under${f#src/}.txt "; done
  check "-r -o, $args from $from: exit 0" same "$rc:$(messages err)" "0:"
  check "-r -o, $args from $from: the tree under DIR" \
    same "$(cd TREE/OUT && find . -type f | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ')" "$want"
  check "-r -o, $args from $from: nothing made outside" \
    same "$(cd TREE && find . -name '*.txt' -not -path './OUT/*' | LC_ALL=C sort | tr '\n' ' ')" "./src/a/A.S.txt "
done <<'TABLE'
.|src|src/
.|src/|src/
src/a|../../src|src/
src|.|
src/a|..|
.|WORK/TREE/src|src/
TABLE

# Inside DIR nothing is followed: a link where a folder is to be made, or a folder where
# FILE.txt goes, fails that one FILE, and the place the link leads to gets nothing.
if [ "$on_wine" = 0 ]; then
  make_tree
  ln -s ../elsewhere TREE/OUT/src && rm TREE/elsewhere/L.S
  (cd TREE && exec "${cli[@]}" -q -r -o OUT src) > out 2> err; rc=$?
  check "-r -o, DIR/src a link: exit 1, each FILE reported" \
    same "$rc:$(messages err | sed 's/: [^:]*$//' | tr '\n' ' ')" \
    "1:$(for f in $want_saved; do printf 'z80recode-cli: OUT/%s.txt ' "$f"; done)"
  check "-r -o, DIR/src a link: nothing where it leads" same "$(ls -A TREE/elsewhere)" ""
  make_tree
  mkdir -p TREE/OUT/src/a && ln -s ../../elsewhere TREE/OUT/src/a/deep
  (cd TREE && exec "${cli[@]}" -q -r -o OUT src) > out 2> err; rc=$?
  check "-r -o, a link deeper: that FILE alone fails" \
    same "$rc:$(messages err | cut -d: -f1,2)" "1:z80recode-cli: OUT/src/a/deep/C.S.txt"
  check "-r -o, a link deeper: nothing where it leads, the others saved" \
    same "$(ls -A TREE/elsewhere):$(ls TREE/OUT/src | tr '\n' ' ')" "L.S:Z.S.txt a b "
fi
make_tree
mkdir -p TREE/OUT/src/a/A.S.txt
(cd TREE && exec "${cli[@]}" -q -r -o OUT src) > out 2> err; rc=$?
check "-r -o, a folder named FILE.txt in DIR: left alone, reported" \
  same "$rc:$(messages err):$(test -d TREE/OUT/src/a/A.S.txt && echo folder)" \
  "1:z80recode-cli: OUT/src/a/A.S.txt: not a regular file:folder"
check "-r -o, a folder named FILE.txt in DIR: the others saved" \
  same "$(cd TREE/OUT && find . -type f | wc -l)" 3

# A FILE.txt that another program makes while the new one is written is theirs: three
# converters of one FILE at once, its FILE.txt not there yet. Each either saves it or
# says it was made meanwhile; FILE.txt is whole and nothing is left behind.
{ printf '\x01\x00'; head -c 100 /dev/zero | tr '\0' '\267'; printf '\x00'; } > RACE.S
for _ in $(seq 1 15); do cat RACE.S RACE.S > TWO && mv TWO RACE.S; done
"${cli[@]}" -c RACE.S > RACE.want && printf '\r\n' >> RACE.want
said=0
for round in 1 2 3 4 5; do
  fresh RACE && cp RACE.S RACE/
  for i in 1 2 3; do (cd RACE && exec "${cli[@]}" RACE.S) > "out$i" 2> "err$i" & done
  wait
  bad=""
  for i in 1 2 3; do
    case "$(messages "err$i")" in
      "") ;;
      "z80recode-cli: RACE.S.txt: made by another program meanwhile; not replaced") said=$((said + 1)) ;;
      *) bad+="$(messages "err$i") " ;;
    esac
  done
  check "three at once, round $round: each saved or told why not" same "$bad" ""
  check "three at once, round $round: FILE.txt whole, nothing left" \
    same "$(ls -A RACE | tr '\n' ' '):$(cmp -s RACE/RACE.S.txt RACE.want && echo whole)" "RACE.S RACE.S.txt :whole"
done
echo "three at once: 'made by another program meanwhile' said $said times in 5 rounds"

if [ "$on_wine" = 1 ]; then
  echo "skipped under Wine: Windows has no limit on open files to adapt to, and Wine needs" \
    "descriptors of its own"
else
  # Few descriptors, many jobs: fewer jobs, every file converted.
  fresh MANY MANY/OUT
  for i in $(seq 100 399); do cp FIVE.S "MANY/F$i.S"; done
  (cd MANY && ulimit -n 32 && exec "${cli[@]}" -j 1024 F*.S) > out 2> err; rc=$?
  check "ulimit -n 32, -j 1024: exit 0, silent" same "$rc:$(cat err)" "0:"
  check "ulimit -n 32, -j 1024: every FILE.txt" same "$(cat MANY/F*.S.txt | cksum)" \
    "$(for i in $(seq 300); do printf 'A\r\n\r\n'; done | cksum)"
  (cd MANY && ulimit -n 24 && exec "${cli[@]}" -j 1024 -o OUT F*.S) > out 2> err; rc=$?
  check "ulimit -n 24, -j 1024 -o: exit 0, every FILE.txt" same "$rc:$(cat err):$(ls MANY/OUT | wc -l)" "0::300"
  # A walk holds each source's folder open until that source is done: a tree of 300
  # folders of one source each takes no more at once than the limit leaves room for.
  fresh FOLDERS
  for i in $(seq 100 399); do mkdir "FOLDERS/d$i" && cp FIVE.S "FOLDERS/d$i/F.S"; done
  (ulimit -n 24 && exec "${cli[@]}" -j 1024 -r FOLDERS) > out 2> err; rc=$?
  check "ulimit -n 24, -j 1024 -r, a folder a source: exit 0, every FILE.txt" \
    same "$rc:$(head -n 3 err):$(find FOLDERS -name '*.txt' | wc -l)" "0::300"
fi

# A tree of 4,000 sources: the messages of many jobs in the walk's order, far more of them
# than are ever converted ahead of the report; and under a limit on memory, a failure is a
# message and exit 1, never an abort.
fresh BIGTREE
for d in $(seq 10 29); do
  mkdir "BIGTREE/d$d"
  for f in $(seq 100 299); do printf '\x05\x00\x80\x00' > "BIGTREE/d$d/F$f.S"; done
done
(cd BIGTREE && exec "${cli[@]}" -v -j 8 -r .) > out 2> err; rc=$?
check "4,000 sources, -j 8: exit 0, each named in the walk's order" \
  same "$rc:$(messages err | sed 's/: saved as .*//' | cksum)" \
  "0:$(cd BIGTREE && find . -name '*.S' | LC_ALL=C sort | sed 's/^/z80recode-cli: /' | cksum)"
on_qemu=0
case "${cli[0]}" in *arm64-run.sh | *qemu-*) on_qemu=1 ;; esac
if [ "$on_wine" = 1 ] || [ "$on_qemu" = 1 ] || grep -q __asan_init "${cli[-1]}"; then
  echo "skipped: a limit on address space here would hold the emulator or the sanitizer"
else
  aborted=""
  for limit in 5000 5500 6000 6500 7000 8000 10000; do
    (ulimit -v "$limit" && cd BIGTREE && exec "${cli[@]}" -c -j 1 -r .) > /dev/null 2> err; rc=$?
    [ "$rc" -lt 128 ] || aborted+="$limit:$rc "
  done
  check "under a memory limit: never an abort" same "$aborted" ""
fi

# git: z80recode-cli -c --lf as the textconv of tokenised sources, as the README says.
if ! command -v git > /dev/null; then
  echo "skipped: no git"
else
  fresh REPO
  printf -v textconv '%q ' "${cli[@]}"
  (
    cd REPO && export HOME=$work GIT_CONFIG_NOSYSTEM=1
    git init -q && git config user.email t@example.org && git config user.name t
    echo '*.S diff=z80' > .gitattributes
    git config diff.z80.textconv "${textconv}-c --lf"
    cp ../GAME.S GAME.S && git add . && git commit -qm one
    printf '\x0a\x00\x80\x0a\xb3\x00\x14\x00\x0a\xcc\x00\xff\xff' > GAME.S
    git diff --no-color | sed -n '/^@@/,$p'
  ) > out 2> err
  check "git textconv: the decoded lines, no CR" same "$(cat out err)" "@@ -1 +1,2 @@
 A	LD 
+	RET"
fi

case "${cli[-1]}" in
  *.exe)
    "${cli[@]}" '/?' > out 2> err; rc=$?
    check "/?: the help" same "$rc:$(head -c 6 out):$(cat err)" "0:usage::"
    ;;
esac
check "-V: the version" same "$("${cli[@]}" -V)" "$("${cli[@]}" --version)"
for args in "--line --std FIVE.S" "--li -c FIVE.S" "--jo=2 --stdout FIVE.S" "-cj 2 FIVE.S"; do
  # shellcheck disable=SC2086
  check "long options shortened: $args" same "$("${cli[@]}" $args | tr -d '\r' | tail -c 2)" "A"
done

finish cli_archive
