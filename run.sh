#!/usr/bin/env bash
# Installs what the build needs, builds, and runs dkqrun. Without a program it runs the
# bundled demo: the graphics demo in a window when a display is there, else the text demo.
#   usage: ./run.sh [dkqrun options] [PROGRAM [COMMAND-TEXT]]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/install-deps.sh" >&2
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" --target dkqrun examples -- -j"$(nproc)" >/dev/null
has_program=0
expect_value=0
for a in "$@"; do
  if [ $expect_value -eq 1 ]; then expect_value=0; continue; fi
  case "$a" in
    --keys|--screen-dump|--attr-dump|--screenshot|--drive|--com1|--com2|--printer|--time-limit) expect_value=1 ;;
    -h|--help|--version) has_program=1 ;;
    -*) ;;
    *) has_program=1 ;;
  esac
done
if [ $has_program -eq 1 ]; then
  exec "$here/build/dkqrun" "$@"
fi
demo=DEMO.EXE
headless=0
for a in "$@"; do [ "$a" = --headless ] && headless=1; done
if [ $headless -eq 0 ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  demo=GRAPHICS.EXE
fi
exec "$here/build/dkqrun" "$@" "$here/build/examples/$demo"
