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
cd "$build"
./kq_fuzz_load_run -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=30000 \
  -print_final_stats=1 "$corpus"
