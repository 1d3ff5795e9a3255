#!/usr/bin/env bash
# Where does the run's own thread wait while the window is open? Runs one program (default:
# 100 000 PSETs in mode 12) with the window under strace and lists every system call of the
# run's thread that took 1 ms or more, with the moment it began (ms since the start). The
# drawing shows as the gap between the end of the window's opening and the first wait of the
# end of the run; waits inside it would be the program held up by the window.
#   usage: bench/window/trace.sh [PROGRAM.kqa]      (needs strace and, without DISPLAY, Xvfb)
#   DKQRUN=path/to/dkqrun times another build (an older one, to compare).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$(dirname "$here")")"
program="${1:-$here/pset.kqa}"
out="$root/build/bench/window"
dkqrun="${DKQRUN:-$root/build/dkqrun}"
mkdir -p "$out"
cmake --build "$root/build" --target dkqrun kqasm >/dev/null
"$root/build/kqasm" "$program" -o "$out/traced.exe"

. "$here/xvfb.sh"

strace -f -ttt -T -o "$out/trace.txt" "$dkqrun" --no-sound "$out/traced.exe" </dev/null >/dev/null 2>&1
awk '
  NR == 1 { main = $1; start = $2 }
  $1 != main { next }
  { t = ($2 - start) * 1000 }
  /CLONE_THREAD/ && !threads++ { printf "%8.1f ms  the window thread starts\n", t }
  /<unfinished \.\.\.>/ { split($3, call, "("); begun[call[1]] = t; next }
  /exit_group/ { printf "%8.1f ms  exit\n", t; next }
  match($0, /<[0-9.]+>$/) {
    took = substr($0, RSTART + 1, RLENGTH - 2) * 1000
    if (took < 1) next
    name = $3; sub(/\(.*/, "", name)
    if (name == "<...") { name = $4; at = begun[name] } else at = t
    printf "%8.1f ms  %-10s waits %6.1f ms, to %8.1f ms\n", at, name, took, at + took
  }' "$out/trace.txt"
