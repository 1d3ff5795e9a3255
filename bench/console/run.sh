#!/usr/bin/env bash
# Console benchmark: 100000 numbered lines printed headless (screen model only) and in stream
# mode (also written to a file). Prints lines and characters per second for each.
# Usage: bench/console/run.sh [BUILD_DIR]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/kqasm" "$here/lines.kqa" -o "$work/LINES.EXE"
lines=100000
# Characters the program sends through the character operation (the stream has one byte per
# character, a line end included).
"$build/dkqrun" --stdio "$work/LINES.EXE" > "$work/out.txt" < /dev/null
chars=$(wc -c < "$work/out.txt")

best() {  # best wall time of 5 runs, in seconds
    local best=999
    for _ in 1 2 3 4 5; do
        local t0 t1
        t0=$(date +%s.%N)
        "$@" > /dev/null < /dev/null
        t1=$(date +%s.%N)
        best=$(awk -v a="$t0" -v z="$t1" -v b="$best" 'BEGIN { d = z - a; print (d < b) ? d : b }')
    done
    echo "$best"
}

report() {
    local name=$1 t=$2
    awk -v n="$name" -v t="$t" -v l="$lines" -v c="$chars" \
        'BEGIN { printf "%-9s %.3f s  %10.0f lines/s  %10.0f chars/s\n", n, t, l / t, c / t }'
}

report headless "$(best "$build/dkqrun" --headless "$work/LINES.EXE")"
report stream "$(best "$build/dkqrun" --stdio "$work/LINES.EXE")"
echo "($chars characters in $lines lines)"
