#!/usr/bin/env bash
# Does the window hold the interpreter back? Times 100 000 and 1 000 000 PSETs in mode 12 headless and
# with the window open (under a virtual X server started here when no DISPLAY is set), each
# less the same run without the drawing (SCREEN 12 and END), so that opening the window is
# not counted as drawing.   usage: bench/window/run.sh [RUNS]   (default 7, median reported)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$(dirname "$here")")"
runs="${1:-7}"
out="$root/build/bench/window"
mkdir -p "$out"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target dkqrun kqasm >/dev/null
for p in pset pset_million screen_only; do "$root/build/kqasm" "$here/$p.kqa" -o "$out/$p.exe"; done

xvfb_pid=""
if [ -z "${DISPLAY:-}" ]; then
  exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null)
  xvfb_pid=$!
  read -r -t 10 number <&3 || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$number"
fi
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true' EXIT

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
time_run() {  # median wall seconds of dkqrun "$@"
  for _ in $(seq "$runs"); do
    s=$(date +%s%N)
    "$root/build/dkqrun" "$@" </dev/null >/dev/null 2>&1 || { echo "dkqrun $* failed" >&2; exit 1; }
    e=$(date +%s%N)
    echo $(((e - s) / 1000))
  done | median
}

printf "%-9s %-13s %10s %16s %12s\n" presenter program "run_us" "screen_only_us" "drawing_us"
for mode in headless window; do
  args=(--headless --no-sound)
  [ "$mode" = window ] && args=(--no-sound)  # the default presenter: a window opens at SCREEN 12
  base=$(time_run "${args[@]}" "$out/screen_only.exe")
  for p in pset pset_million; do
    total=$(time_run "${args[@]}" "$out/$p.exe")
    printf "%-9s %-13s %10s %16s %12s\n" "$mode" "$p" "$total" "$base" "$(echo "$total - $base" | bc)"
  done
done
