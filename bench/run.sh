#!/usr/bin/env bash
# Runs the interpreter workloads of bench/programs with dkqrun and prints, for each, the
# median time per operation next to native C (gcc -O2) and the peer BASIC interpreters
# (bwbasic, yabasic, brandy) running the same work from ../shared/bench-peers when present.
#
# Then the shape matrix (bench/shapes/generate.sh): the same work in every operand shape, one
# row per shape with its time per operation and its ratio to brandy, both net of their own
# empty-program time.
#
# usage: bench/run.sh [RUNS]          (default 5 runs of each, median reported; hyperfine
#                                     and jq are used when installed)
#        PEERS=0 bench/run.sh 3       skip the peer interpreters
#        ONLY=shapes bench/run.sh 3   only the shape matrix (ONLY=workloads: only the workloads)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
runs="${1:-5}"
peers_dir="${PEERS_DIR:-$root/../shared/bench-peers}"
out="$root/build/bench"
mkdir -p "$out"

cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target dkqrun kqasm >/dev/null

# operations per run (the unit of the per-operation figures) and the printed result
declare -A ops=([intloop]=10000000 [floatmath]=2000000 [strings]=200000 [arraysort]=1999000 [empty]=1)
declare -A peer_ops=([intloop]=10000000 [floatmath]=2000000 [strings]=200000 [arraysort]=1999000 [empty]=1)

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

time_command() {  # prints the median wall time in seconds of running "$@"
  if command -v hyperfine >/dev/null && command -v jq >/dev/null; then
    hyperfine -N -r "$runs" -w 1 --export-json "$out/h.json" -- "$(printf '%q ' "$@")" >/dev/null 2>&1 &&
      jq '.results[0].median' "$out/h.json" && return
  fi
  for _ in $(seq "$runs"); do
    local s e
    s=$(date +%s.%N)
    "$@" >/dev/null 2>&1 </dev/null || true
    e=$(date +%s.%N)
    echo "$e - $s" | bc -l
  done | median
}

only="${ONLY:-all}"

if [ "$only" != shapes ]; then
printf "%-10s %-8s %12s %14s %10s\n" workload impl "median_s" "ns/op" "vs_dkqrun"
for w in empty intloop floatmath strings arraysort; do
  "$root/build/kqasm" "$here/programs/$w.kqa" -o "$out/$w.exe"
  t=$(time_command "$root/build/dkqrun" --headless "$out/$w.exe")
  ours=$(echo "$t * 1000000000 / ${ops[$w]}" | bc -l)
  printf "%-10s %-8s %12.4f %14.1f %10s\n" "$w" dkqrun "$t" "$ours" "1.00"
  if [ -f "$peers_dir/$w.c" ]; then
    gcc -O2 -o "$out/$w-c" "$peers_dir/$w.c" -lm
    t=$(time_command "$out/$w-c")
    ns=$(echo "$t * 1000000000 / ${ops[$w]}" | bc -l)
    printf "%-10s %-8s %12.4f %14.1f %10.2f\n" "$w" "c-O2" "$t" "$ns" "$(echo "$ns / $ours" | bc -l)"
  fi
  if [ "${PEERS:-1}" = 1 ]; then
    for impl in brandy yabasic; do
      command -v "$impl" >/dev/null || continue
      case $impl in
        brandy) file="$peers_dir/$w.bbc"; cmd=(env SDL_VIDEODRIVER=dummy brandy -quit "$file") ;;
        yabasic) file="$peers_dir/$w.yab"; cmd=(yabasic "$file") ;;
      esac
      [ -f "$file" ] || continue
      t=$(time_command "${cmd[@]}")
      ns=$(echo "$t * 1000000000 / ${peer_ops[$w]}" | bc -l)
      printf "%-10s %-8s %12.4f %14.1f %10.2f\n" "$w" "$impl" "$t" "$ns" "$(echo "$ns / $ours" | bc -l)"
    done
  fi
done
fi

if [ "$only" != workloads ]; then
  shapes="$out/shapes"
  "$here/shapes/generate.sh" "$shapes"
  "$root/build/kqasm" "$here/programs/empty.kqa" -o "$out/empty.exe"
  base=$(time_command "$root/build/dkqrun" --headless "$out/empty.exe")
  have_brandy=0
  if [ "${PEERS:-1}" = 1 ] && command -v brandy >/dev/null; then
    have_brandy=1
    brandy_base=$(time_command env SDL_VIDEODRIVER=dummy brandy -quit "$peers_dir/empty.bbc")
  fi
  echo
  echo "shape matrix: ns per operation net of the empty program (dkqrun $(printf %.1f "$(echo "$base * 1000" | bc -l)") ms)"
  printf "%-24s %-10s %10s %12s %10s\n" shape op "dkqrun_ns" "brandy_ns" "x_brandy"
  while read -r name count op; do
    "$root/build/kqasm" "$shapes/$name.kqa" -o "$shapes/$name.exe"
    t=$(time_command "$root/build/dkqrun" --headless "$shapes/$name.exe")
    ours=$(echo "($t - $base) * 1000000000 / $count" | bc -l)
    if [ $have_brandy = 1 ]; then
      b=$(time_command env SDL_VIDEODRIVER=dummy brandy -quit "$shapes/$name.bbc")
      theirs=$(echo "($b - $brandy_base) * 1000000000 / $count" | bc -l)
      printf "%-24s %-10s %10.1f %12.1f %10.2f\n" "$name" "$op" "$ours" "$theirs" "$(echo "$theirs / $ours" | bc -l)"
    else
      printf "%-24s %-10s %10.1f %12s %10s\n" "$name" "$op" "$ours" - -
    fi
  done < "$shapes/shapes.txt"
fi
