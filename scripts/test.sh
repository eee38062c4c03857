#!/usr/bin/env bash
# Sets up, builds and runs every test twice: in the debug configuration with
# AddressSanitizer and UndefinedBehaviorSanitizer, and in the optimised
# release configuration, so a fault that only one of them shows cannot land.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

run_ctest() {
  # Without a display the desktop tests run on a virtual one (Mesa's software renderer).
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1920x1080x24" ctest --preset "$1" -j "$(nproc)"
  else
    ctest --preset "$1" -j "$(nproc)"
  fi
}

for preset in debug release; do
  echo "== $preset build and tests"
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$(nproc)"
  run_ctest "$preset"
done
