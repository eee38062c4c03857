#!/usr/bin/env bash
# Sets up, builds (release) and starts the game against a local web backend.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)" --target vayle vayle-backend

# The local backend keeps its accounts in the player's data folder, so an
# account registered today still logs in tomorrow.
data="${XDG_DATA_HOME:-$HOME/.local/share}/Brasquell/Vayle"
mkdir -p "$data"
build/release/vayle-backend --port 8642 --db "$data/local-backend.db" &
backend=$!
trap 'kill "$backend" 2>/dev/null || true' EXIT
build/release/vayle "$@"
