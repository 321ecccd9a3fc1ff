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
# through): the new file has no name until the instant before it takes FILE.txt's, so
# nothing of it is left wherever the kill comes outside that instant (the close of the
# new file between two system calls, some 25 microseconds of a conversion's tens of
# milliseconds; a kill during the rename itself takes effect once it is done). Each kill
# is made on a stopped converter whose state is looked at first: a kill sent late on a
# loaded machine still lands where the test saw it, and a stop in that instant is let go
# on, not counted as a kill.
if [ -d /proc/self/fd ] && /usr/bin/python3 -c 'import os; os.close(os.open(".", os.O_TMPFILE | os.O_WRONLY))' 2>/dev/null; then
  mkdir kill9
  for _ in $(seq 1 64); do cat source.S; done > kill9/GAME.S
  # The delays are fractions of one conversion on this machine, as it is loaded now.
  mkdir kill9.want && cp kill9/GAME.S kill9.want/
  start=$(date +%s%N); "${cli[@]}" kill9.want/GAME.S; took=$(($(date +%s%N) - start))
  killed=0 stopped_named=0
  for before in old none; do
    for tenth in 1 2 3 4 5 6 7 8 9; do
      delay=$(awk -v t="$took" -v k="$tenth" 'BEGIN { printf "%.6f", t * k / 1e10 }')
      # Every row from a clean folder, whatever an earlier one left.
      find kill9 -mindepth 1 ! -name GAME.S -delete
      [ "$before" = old ] && printf 'old, good' > kill9/GAME.S.txt
      "${cli[@]}" kill9/GAME.S & cli_pid=$!
      sleep "$delay"
      outcome=ended
      if kill -STOP "$cli_pid" 2>/dev/null; then
        if [ -n "$(find kill9 -name '.z80recode-*.tmp')" ]; then
          outcome=named; stopped_named=$((stopped_named + 1))
          kill -CONT "$cli_pid"
        else
          outcome=killed; killed=$((killed + 1))
          kill -KILL "$cli_pid"
        fi
      fi
      wait "$cli_pid" 2>/dev/null
      left=$(ls -A kill9 | tr '\n' ' ')
      row="SIGKILL at ${tenth}0% of the conversion, FILE.txt $before before ($outcome)"
      if [ "$outcome" = killed ] && [ "$before" = none ] && [ "$left" = "GAME.S " ]; then
        check "$row: nothing else" true
      else
        check "$row: FILE.txt old or new, nothing else" same "$left" "GAME.S GAME.S.txt "
        case $(cat kill9/GAME.S.txt 2>/dev/null) in
          'old, good') check "$row: the old FILE.txt" same "$before" old ;;
          *) check "$row: the new FILE.txt whole" cmp -s kill9/GAME.S.txt kill9.want/GAME.S.txt ;;
        esac
      fi
    done
  done
  echo "SIGKILL: $killed of 18 kills came during the conversion; $stopped_named stops in the instant of the rename"
else
  echo "skipped: SIGKILL cases (this file system makes no unnamed files)"
fi

finish interrupt
