#!/usr/bin/env bash
# Sets up, builds (release) and starts the game.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)" --target vayle
exec build/release/vayle "$@"
