#!/usr/bin/env bash
# Sets up, builds (debug, with sanitizers) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset debug
cmake --build --preset debug -j "$(nproc)"
# Without a display the desktop tests run on a virtual one (Mesa's software renderer).
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1920x1080x24" ctest --preset debug -j "$(nproc)"
else
  ctest --preset debug -j "$(nproc)"
fi
