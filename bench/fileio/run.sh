#!/usr/bin/env bash
# The file benchmark: dkqrun runs fileio.kqa (200000 lines written with PRINT #, read back
# with LINE INPUT #, lengths summed) next to the same work in C stdio (fileio.c, gcc -O2).
# Prints the median wall time of RUNS runs of each (after one warm-up) and their ratio.
#   bench/fileio/run.sh [RUNS] [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=${1:-11}
build=${2:-$here/../../build}
dkqrun=$build/dkqrun
kqasm=$build/kqasm
[ -x "$dkqrun" ] && [ -x "$kqasm" ] || { echo "build dkqrun and kqasm first (looked in $build)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$kqasm" "$here/fileio.kqa" -o "$work/FILEIO.EXE"
gcc -O2 -o "$work/fileio_c" "$here/fileio.c"

# Median wall time in seconds of `runs` runs of the command, run inside $work.
median() {
    local times=()
    (cd "$work" && "$@" >/dev/null)
    for _ in $(seq "$runs"); do
        local start end
        start=$(date +%s%N)
        (cd "$work" && "$@" >/dev/null)
        end=$(date +%s%N)
        times+=($(( end - start )))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.4f\n", a[int((NR+1)/2)] / 1e9}'
}

# Both write the same bytes and must agree on the sum.
basic_sum=$(cd "$work" && "$dkqrun" --stdio --no-sound FILEIO.EXE | tr -d ' \r')
c_sum=$(cd "$work" && ./fileio_c)
cmp -s "$work/FILEIO.TXT" "$work/FILEIO-C.TXT" || { echo "the two files differ" >&2; exit 1; }
[ "$basic_sum" = "$c_sum" ] || { echo "sums differ: dkqrun $basic_sum, C $c_sum" >&2; exit 1; }

t_basic=$(median "$dkqrun" --stdio --no-sound FILEIO.EXE)
t_c=$(median ./fileio_c)
printf 'fileio: 200000 lines, sum %s, median of %d runs\n' "$c_sum" "$runs"
printf '  dkqrun  %s s\n  C -O2   %s s\n  ratio   %s\n' "$t_basic" "$t_c" "$(awk -v a="$t_basic" -v b="$t_c" 'BEGIN {printf "%.2f", a / b}')"
