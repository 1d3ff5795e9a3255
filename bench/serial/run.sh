#!/usr/bin/env bash
# The serial benchmark: 1 MiB sent through a pseudo-terminal and received back, with
# dkqrun's COM1 as the echo (echo.kqa: LOC, INPUT$ and PRINT # at 115200 bit/s) and with
# `cat` on the same kind of pseudo-terminal. pty_loop.c is the far end for both.
# Prints the median of RUNS runs of each (after one warm-up) and their ratio.
#   bench/serial/run.sh [RUNS] [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=${1:-7}
build=${2:-$here/../../build}
dkqrun=$build/dkqrun
kqasm=$build/kqasm
[ -x "$dkqrun" ] && [ -x "$kqasm" ] || { echo "build dkqrun and kqasm first (looked in $build)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$kqasm" "$here/echo.kqa" -o "$work/ECHO.EXE"
gcc -O2 -o "$work/pty_loop" "$here/pty_loop.c" -lutil

median() {
    local times=()
    (cd "$work" && ./pty_loop "$@" >/dev/null)
    for _ in $(seq "$runs"); do times+=("$(cd "$work" && ./pty_loop "$@")"); done
    printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.4f\n", a[int((NR+1)/2)]}'
}

t_dkq=$(median --ready "$dkqrun" --headless --no-sound --time-limit 60 --com1 @TTY@ ECHO.EXE)
t_cat=$(median --stdio cat)
printf 'serial: 1 MiB there and back through a pseudo-terminal, median of %d runs\n' "$runs"
printf '  dkqrun COM1  %s s\n  cat          %s s\n  ratio        %s\n' "$t_dkq" "$t_cat" \
    "$(awk -v a="$t_dkq" -v b="$t_cat" 'BEGIN {printf "%.2f", a / b}')"
