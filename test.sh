#!/usr/bin/env bash
# Installs what the build needs, builds (plus a sanitizer build of the tests), runs every
# test, then each fuzz target for 60 seconds. Exits non-zero on any failure.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$here"
jobs="$(nproc)"
scripts/install-deps.sh

echo "== build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -- -j"$jobs"
echo "== build with AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKQ_SANITIZE=ON >/dev/null
cmake --build build-asan -- -j"$jobs"

status=0
echo "== tests"
ctest --test-dir build --output-on-failure -j"$jobs" || status=1
echo "== tests under the sanitizers"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j"$jobs" || status=1

echo "== fuzz: load and run arbitrary program files for 60 seconds"
scripts/fuzz.sh 60 load_run || status=1
echo "== fuzz: read arbitrary BMP files for 60 seconds"
scripts/fuzz.sh 60 bmp || status=1

[ $status -eq 0 ] && echo "ALL TESTS PASSED" || echo "SOME TESTS FAILED"
exit $status
