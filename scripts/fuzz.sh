#!/usr/bin/env bash
# Builds the libFuzzer target with clang and runs it for the given number of seconds
# (default 60). Fails on any crash, sanitizer report, leak or timeout.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="$here/build-fuzz"
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKQ_FUZZ=ON >/dev/null
cmake --build "$build" --target kq_fuzz_load_run -- -j"$(nproc)"
corpus="$build/fuzz-corpus"
mkdir -p "$corpus"
# Seed with the example and test programs so the fuzzer starts from valid images.
for f in "$here"/build/examples/*.EXE; do [ -f "$f" ] && tail -c +19698 "$f" > "$corpus/$(basename "$f").img"; done
# ... and the benchmark programs, when the main build has the assembler.
if [ -x "$here/build/kqasm" ]; then
  for f in "$here"/bench/programs/*.kqa "$here"/examples/*.kqa; do
    "$here/build/kqasm" "$f" -o "$corpus/tmp.exe" 2>/dev/null && tail -c +19698 "$corpus/tmp.exe" > "$corpus/$(basename "$f").img"
  done
  rm -f "$corpus/tmp.exe"
fi
# Programs may create files: let them do so in a directory of their own.
mkdir -p "$build/fuzz-run"
cd "$build/fuzz-run"
../kq_fuzz_load_run -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -max_len=30000 \
  -print_final_stats=1 "$corpus"
