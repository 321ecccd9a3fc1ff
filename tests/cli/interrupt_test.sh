#!/usr/bin/env bash
# The converter interrupted, or its folder moved, while FILE.txt is being written: no
# temporary file may be left anywhere, the earlier FILE.txt stays whole, and an interrupt
# ends the converter as that signal would have.
# usage: interrupt_test.sh FAULTY_FS COMMAND...   (the converter)
#
# The save is held in flight by a FUSE file system (FAULTY_FS) whose reads of the source
# wait at a gate past a given byte, while the converter has written text already. Exits
# 77 (skipped) where FUSE cannot be had.
set -u
faulty_fs=$1; shift
cli=("$@")
source "$(dirname "$0")/../support/test_lib.sh"
source "$(dirname "$0")/../support/faulty_fs_lib.sh"
cd "$work" || exit 1
require_fuse

write_gated_source source.S
mkdir local && cp source.S local/GAME.S && "${cli[@]}" local/GAME.S
check "the whole text, converted outside" test -s local/GAME.S.txt

for signal in INT TERM HUP; do
  case=sig$signal
  mkdir -p "$case/back" && cp source.S "$case/back/GAME.S" && printf 'old, good' > "$case/back/GAME.S.txt"
  mount_fs "$case"
  (cd "$case/mnt" && exec "${cli[@]}" GAME.S) & cli_pid=$!
  check "SIG$signal: the save is in flight" waitfor 20 in_flight "$case/back"
  check "SIG$signal: the source waits at the gate" waitfor 20 test -e "$case/gate-reached"
  kill -s "$signal" "$cli_pid"
  # The signal is taken once the waiting read returns.
  touch "$case/gate-open"
  wait "$cli_pid"; rc=$?
  check "SIG$signal: ends by that signal" same "$rc" "$((128 + $(kill -l "$signal")))"
  check "SIG$signal: the earlier FILE.txt whole, nothing left behind" \
    same "$(entries "$case/back")" "./GAME.S 1200002 ;./GAME.S.txt 9 ;"
  unmount_fs "$case"
done

# Eight saves in flight at once, one on each thread: every one of them is removed.
case=threads
mkdir -p "$case/back"
want=""
for i in 1 2 3 4 5 6 7 8; do
  cp source.S "$case/back/G$i.S" && printf 'old, good' > "$case/back/G$i.S.txt"
  want+="./G$i.S 1200002 ;./G$i.S.txt 9 ;"
done
mount_fs "$case"
(cd "$case/mnt" && exec "${cli[@]}" -j 8 G1.S G2.S G3.S G4.S G5.S G6.S G7.S G8.S) & cli_pid=$!
all_in_flight() { [ "$(find "$1" -maxdepth 1 -name '.z80recode-*.tmp' -size +0 | wc -l)" = 8 ]; }
check "-j 8: eight saves in flight" waitfor 20 all_in_flight "$case/back"
kill -s TERM "$cli_pid"
touch "$case/gate-open"
wait "$cli_pid"; rc=$?
check "-j 8: ends by SIGTERM" same "$rc" "$((128 + $(kill -l TERM)))"
check "-j 8: every earlier FILE.txt whole, nothing left behind" same "$(entries "$case/back")" "$want"
unmount_fs "$case"

# The folder moved away and replaced by a link to another while FILE.txt is written: the
# new FILE.txt lands in the folder it was begun in, the other folder gets nothing.
# The source is reached through a link from outside d: the file system takes no rename of
# a folder while a read inside it waits.
case=swap
mkdir -p "$case/back/d" "$case/back/V" "$case/back/src" && cp source.S "$case/back/src/GAME.S"
ln -s ../src/GAME.S "$case/back/d/GAME.S"
printf 'theirs' > "$case/back/V/KEEP"
mount_fs "$case"
(cd "$case/mnt" && exec "${cli[@]}" d/GAME.S) & cli_pid=$!
check "swap: the save is in flight" waitfor 20 in_flight "$case/back/d"
mv "$case/mnt/d" "$case/mnt/d.old" && ln -s V "$case/mnt/d"
touch "$case/gate-open"
wait "$cli_pid"; rc=$?
check "swap: exit 0" same "$rc" 0
check "swap: FILE.txt in the folder it was begun in" cmp -s "$case/back/d.old/GAME.S.txt" local/GAME.S.txt
check "swap: nothing else anywhere" same "$(entries "$case/back")" \
  "./V 4096 ;./V/KEEP 6 ;./d 1 V;./d.old 4096 ;./d.old/GAME.S 13 ../src/GAME.S;./d.old/GAME.S.txt $(stat -c %s local/GAME.S.txt) ;./src 4096 ;./src/GAME.S 1200002 ;"
unmount_fs "$case"

# Killed outright, where the system makes unnamed files (and has /proc to name them
# through): the new file has no name until it takes FILE.txt's, so nothing of it is left
# at whatever moment the kill comes.
if [ -d /proc/self/fd ] && /usr/bin/python3 -c 'import os; os.close(os.open(".", os.O_TMPFILE | os.O_WRONLY))' 2>/dev/null; then
  mkdir kill9
  for _ in $(seq 1 64); do cat source.S; done > kill9/GAME.S
  landed=0
  for delay in 0.002 0.005 0.01 0.02 0.04; do
    printf 'old, good' > kill9/GAME.S.txt
    "${cli[@]}" kill9/GAME.S & cli_pid=$!
    sleep "$delay"
    kill -KILL "$cli_pid" 2>/dev/null && landed=$((landed + 1))
    wait "$cli_pid"
    check "SIGKILL after ${delay}s: FILE.txt old or new, nothing else" \
      same "$(ls -A kill9 | tr '\n' ' ')" "GAME.S GAME.S.txt "
  done
  echo "SIGKILL: $landed of 5 kills came during the conversion"
else
  echo "skipped: SIGKILL cases (this file system makes no unnamed files)"
fi

finish interrupt
