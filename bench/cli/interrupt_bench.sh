#!/usr/bin/env bash
# Interrupts a batch at random moments and counts the temporary files left behind, and
# the FILE.txt files that are neither the old text nor the new one.
# usage: interrupt_bench.sh CLI [RUNS]   (write_source from the build on PATH, or WRITE_SOURCE)
set -u
cli=$1 runs=${2:-1000}
write_source=${WRITE_SOURCE:-write_source}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir src
# 40 sources of about 4 MB: a conversion long enough to be caught at any step.
"$write_source" 4000000 src/ONE.S > /dev/null || { echo "no write_source" >&2; exit 1; }
for i in $(seq 2 40); do cp src/ONE.S "src/S$i.S"; done
"$cli" -c src/ONE.S > new.txt && printf '\r\n' >> new.txt
printf 'old' > old.txt
left=0 torn=0 signals=(INT TERM HUP)
for run in $(seq 1 "$runs"); do
  for f in src/*.S; do cp old.txt "$f.txt"; done
  "$cli" -j 4 src/*.S 2> /dev/null &
  pid=$!
  sleep "0.0$(printf '%02d' $((5 + RANDOM % 75)))"
  kill -"${signals[run % 3]}" "$pid" 2> /dev/null
  wait "$pid" 2> /dev/null
  n=$(find src -name '.z80recode-*' | wc -l)
  left=$((left + n))
  [ "$n" = 0 ] || find src -name '.z80recode-*' -delete
  for f in src/*.S.txt; do cmp -s "$f" old.txt || cmp -s "$f" new.txt || torn=$((torn + 1)); done
done
echo "$runs interrupted runs: $left temporary files left, $torn FILE.txt neither old nor new"
