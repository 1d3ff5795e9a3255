#!/usr/bin/env bash
# Instructions per operation of every shape (callgrind, whole run minus an empty program's),
# on smaller copies of the shapes (300-element sorts, 100 000 loop iterations): the figures
# that do not move with the machine's load.
#
# usage: bench/shapes/count.sh [DKQRUN]      (default build/dkqrun)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$(dirname "$here")")"
dkqrun="${1:-$root/build/dkqrun}"
dir="$root/build/bench/shapes-small"
SORT_N=300 NAMES_N=300 LOOP_OUTER=50 "$here/generate.sh" "$dir"
count() {  # instructions of one headless run
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$dkqrun" --headless "$1" 2>&1 </dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
"$root/build/kqasm" "$root/bench/programs/empty.kqa" -o "$dir/empty.exe"
empty=$(count "$dir/empty.exe")
printf "%-24s %10s %14s\n" shape op "instr/op"
while read -r name n op; do
  "$root/build/kqasm" "$dir/$name.kqa" -o "$dir/$name.exe" </dev/null
  ( total=$(count "$dir/$name.exe"); printf "%-24s %10s %14.0f\n" "$name" "$op" "$(echo "($total - $empty) / $n" | bc -l)" ) &
  while [ "$(jobs -r | wc -l)" -ge 6 ]; do sleep 0.2; done
done < "$dir/shapes.txt"
wait
