#!/usr/bin/env bash
# The graphics benchmarks: each kqasm program beside this file run by dkqrun headless, next
# to the same drawing in C over a plain byte buffer (graphics.c, gcc -O2). Prints, for each,
# the median wall and user time of RUNS runs (hyperfine) and the instructions (callgrind,
# whole process; CALLGRIND=0 skips them).
#   bench/graphics/run.sh [RUNS] [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=${1:-15}
build=${2:-$here/../../build}
dkqrun=$build/dkqrun
kqasm=$build/kqasm
[ -x "$dkqrun" ] && [ -x "$kqasm" ] || { echo "build dkqrun and kqasm first (looked in $build)" >&2; exit 1; }
command -v hyperfine >/dev/null && command -v jq >/dev/null || { echo "needs hyperfine and jq" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gcc -O2 -o "$work/graphics_c" "$here/graphics.c"

instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null | awk '/refs:/ {gsub(",", "", $NF); print $NF}'
}

printf '%-8s %10s %10s %10s %10s %8s %14s %14s %8s\n' workload "dkqrun ms" "C ms" "user ms" "C user" ratio "dkqrun instr" "C instr" ratio
for w in fill paint lines circles getput; do
    "$kqasm" "$here/$w.kqa" -o "$work/$w.exe"
    hyperfine -N -w 2 -r "$runs" --export-json "$work/h.json" \
        "$dkqrun --headless $work/$w.exe" "$work/graphics_c $w" >/dev/null 2>&1
    read -r ours c ours_user c_user < <(jq -r '[.results[0].median, .results[1].median, .results[0].user, .results[1].user] | map(. * 1000) | @tsv' "$work/h.json")
    if [ "${CALLGRIND:-1}" = 1 ] && command -v valgrind >/dev/null; then
        i_ours=$(instructions "$dkqrun" --headless "$work/$w.exe")
        i_c=$(instructions "$work/graphics_c" "$w")
        i_ratio=$(awk -v a="$i_ours" -v b="$i_c" 'BEGIN {printf "%.2f", a / b}')
    else
        i_ours=- i_c=- i_ratio=-
    fi
    printf '%-8s %10.1f %10.1f %10.1f %10.1f %8.2f %14s %14s %8s\n' "$w" "$ours" "$c" "$ours_user" "$c_user" \
        "$(awk -v a="$ours_user" -v b="$c_user" 'BEGIN {printf "%.2f", a / b}')" "$i_ours" "$i_c" "$i_ratio"
done
