#!/usr/bin/env bash
# Does the window hold the interpreter back? Times 100 000 and 1 000 000 PSETs in mode 12 headless and
# with the window open (under a virtual X server started here when no DISPLAY is set), each
# less the same run without the drawing (SCREEN 12 and END), so that opening the window is
# not counted as drawing.   usage: bench/window/run.sh [RUNS]   (default 7, median reported)
# DKQRUN=path/to/dkqrun times another build; BEFORE=path/to/older/dkqrun times that one too,
# in the same rounds, for a before/after comparison.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$(dirname "$here")")"
runs="${1:-7}"
out="$root/build/bench/window"
dkqrun="${DKQRUN:-$root/build/dkqrun}"
mkdir -p "$out"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target dkqrun kqasm >/dev/null
for p in pset pset_million screen_only; do "$root/build/kqasm" "$here/$p.kqa" -o "$out/$p.exe"; done

. "$here/xvfb.sh"

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
# Every round runs every build, presenter and program once, so that a machine whose speed
# swings from one minute to the next weighs on all of them alike.
builds=(now)
[ -n "${BEFORE:-}" ] && builds=(before now)
times="$out/times"
rm -rf "$times" && mkdir -p "$times"
for _ in $(seq "$runs"); do
  for build in "${builds[@]}"; do
    bin="$dkqrun"
    [ "$build" = before ] && bin="$BEFORE"
    for mode in headless window; do
      args=(--headless --no-sound)
      [ "$mode" = window ] && args=(--no-sound)  # the default presenter: a window opens at SCREEN 12
      for p in screen_only pset pset_million; do
        s=$(date +%s%N)
        "$bin" "${args[@]}" "$out/$p.exe" </dev/null >/dev/null 2>&1 || { echo "$bin $p failed" >&2; exit 1; }
        e=$(date +%s%N)
        echo $(((e - s) / 1000)) >>"$times/$build.$mode.$p"
      done
    done
  done
done

printf "%-7s %-9s %-13s %10s %16s %12s\n" build presenter program "run_us" "screen_only_us" "drawing_us"
for build in "${builds[@]}"; do
  for mode in headless window; do
    base=$(median <"$times/$build.$mode.screen_only")
    for p in pset pset_million; do
      total=$(median <"$times/$build.$mode.$p")
      printf "%-7s %-9s %-13s %10s %16s %12s\n" "$build" "$mode" "$p" "$total" "$base" "$(awk -v a="$total" -v b="$base" 'BEGIN { print a - b }')"
    done
  done
done
