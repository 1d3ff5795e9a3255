#!/usr/bin/env bash
# Builds a libFuzzer target with clang and runs it for the given number of seconds
# (default 60). Fails on any crash, sanitizer report, leak or timeout.
#   scripts/fuzz.sh [SECONDS] [load_run|bmp]
#   load_run: arbitrary program files loaded and run (the default)
#   bmp:      arbitrary BMP files through LOADBITMAP's reader and the bitmap queries
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
target="${2:-load_run}"
build="$here/build-fuzz"
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKQ_FUZZ=ON >/dev/null
cmake --build "$build" --target "kq_fuzz_$target" -- -j"$(nproc)"
corpus="$build/fuzz-corpus-$target"
[ "$target" = load_run ] && corpus="$build/fuzz-corpus"
mkdir -p "$corpus"

seed_load_run() {
  # Seed with the example and test programs so the fuzzer starts from valid images.
  for f in "$here"/build/examples/*.EXE; do [ -f "$f" ] && tail -c +19698 "$f" > "$corpus/$(basename "$f").img"; done
  # ... and the benchmark programs, when the main build has the assembler.
  if [ -x "$here/build/kqasm" ]; then
    for f in "$here"/bench/programs/*.kqa "$here"/examples/*.kqa; do
      "$here/build/kqasm" "$f" -o "$corpus/tmp.exe" 2>/dev/null && tail -c +19698 "$corpus/tmp.exe" > "$corpus/$(basename "$f").img"
    done
    rm -f "$corpus/tmp.exe"
  fi
}

seed_bmp() {
  # The BMP suite of the tests, each file after 20 operand bytes that load the
  # whole picture (displayy -1, a 127 x 64 rectangle) with colour matching.
  local suite=""
  for d in "${KQ_BMPSUITE:-}" "$here/tests/data/bmpsuite"; do
    [ -n "$d" ] && [ -d "$d/g" ] && suite="$d"
  done
  [ -z "$suite" ] && { echo "fuzz: no BMP suite found, starting from an empty corpus"; return; }
  local ops='\x00\x00\xff\xff\x00\x00\x00\x00\x7f\x00\x40\x00\x00\x00\x00\x00\x00\x00\x00\x00'
  for f in "$suite"/g/*.bmp "$suite"/q/*.bmp "$suite"/b/*.bmp; do
    { printf "$ops"; cat "$f"; } > "$corpus/$(basename "$(dirname "$f")")-$(basename "$f")"
  done
}

"seed_$target"
# Programs may create files: let them do so in a directory of their own.
mkdir -p "$build/fuzz-run"
cd "$build/fuzz-run"
"../kq_fuzz_$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -max_len=30000 \
  -print_final_stats=1 "$corpus"
# The corpus once more on the normal build, every input under a wall-clock limit: a hang
# that the fuzz target's statement budget does not bound is found there.
if [ "$target" = load_run ] && [ -x "$here/build/kq_fuzz_replay" ]; then
  "$here/build/kq_fuzz_replay" --seconds 20 "$corpus"
fi
