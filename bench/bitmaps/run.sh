#!/usr/bin/env bash
# The bitmap benchmark: LOADBITMAP's decode and colour match of a 640 x 480 8-bit file into
# the 16 colours of mode 12, as dkqrun running the statement and as kq_bmp_bench (the reader
# alone), next to ImageMagick's convert of the same file to a raw 4-bit image, all as whole
# processes. Prints the median wall time of RUNS runs of each (after one warm-up), the
# ratios, and the in-process time of one load.
#   bench/bitmaps/run.sh [RUNS] [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=${1:-11}
build=${2:-$here/../../build}
bench=$build/kq_bmp_bench
[ -x "$bench" ] && [ -x "$build/dkqrun" ] && [ -x "$build/kqasm" ] ||
    { echo "build kq_bmp_bench, dkqrun and kqasm first (looked in $build)" >&2; exit 1; }
command -v convert >/dev/null || { echo "ImageMagick's convert is needed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --make "$work/pic.bmp"
# The 16 colours of mode 12, for the matching convert.
colours=(000000 0000c0 00c000 00c0c0 c00000 c000c0 c0c000 c0c0c0 606060 0000ff 00ff00 00ffff ff0000 ff00ff ffff00 ffffff)
convert $(printf 'xc:#%s ' "${colours[@]}") +append "$work/mode12.png"
# The statement itself: a program that sets mode 12 and loads the file.
printf '    SCREEN #12, #0, #0, #0\n    LOADBITMAP "PIC.BMP", #0, #0, #-1, #0, #0, #640, #480, #0, #0, #0\n    END\n' \
    > "$work/load.kqa"
"$build/kqasm" "$work/load.kqa" -o "$work/LOAD.EXE"

median() {
    local times=()
    "$@" >/dev/null
    for _ in $(seq "$runs"); do
        local start end
        start=$(date +%s%N)
        "$@" >/dev/null
        end=$(date +%s%N)
        times+=($(( end - start )))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.4f\n", a[int((NR+1)/2)] / 1e9}'
}

t_ours=$(median "$bench" "$work/pic.bmp" 1)
t_statement=$(cd "$work" && median "$build/dkqrun" --headless LOAD.EXE)
t_gray=$(median convert "$work/pic.bmp" -depth 4 "gray:$work/gray.raw")
t_remap=$(median convert "$work/pic.bmp" +dither -remap "$work/mode12.png" -depth 4 "gray:$work/remap.raw")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
printf 'bitmaps: 640 x 480, 8 bits, 256 table colours matched to 16; median of %d runs\n' "$runs"
printf '  kq_bmp_bench (one load)              %s s\n' "$t_ours"
printf '  dkqrun: SCREEN 12, LOADBITMAP        %s s   (ours / convert -depth 4: %s)\n' "$t_statement" "$(ratio "$t_statement" "$t_gray")"
printf '  convert -depth 4 gray:               %s s   (ours / convert: %s)\n' "$t_gray" "$(ratio "$t_ours" "$t_gray")"
printf '  convert -remap (16 colours) gray:    %s s   (ours / convert: %s)\n' "$t_remap" "$(ratio "$t_ours" "$t_remap")"
printf '  in process: %s\n' "$("$bench" "$work/pic.bmp" 201)"
