#!/usr/bin/env bash
# Sets up, builds (release) and starts the game against a local web backend
# and a local session server.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)" --target vayle vayle-backend vayle-sessionserver

# The local backend keeps its accounts in the player's data folder, so an
# account registered today still logs in tomorrow.
data="${XDG_DATA_HOME:-$HOME/.local/share}/Brasquell/Vayle"
mkdir -p "$data"
build/release/vayle-backend --port 8642 --db "$data/local-backend.db" &
backend=$!
server=""
trap 'kill $server "$backend" 2>/dev/null || true' EXIT

# The session server on loopback, with the development certificate that
# set-up made; it checks accounts with the local backend, taking the token
# from the development deployment settings.
devcert="$(pwd)/build/devcert"
cat > "$devcert/sessionserver.json" <<JSON
{
  "deployment": "$(pwd)/config/deployment.dev.json",
  "certificate": "cert.pem",
  "key": "key.pem",
  "frontDoorListen": "127.0.0.1:27015",
  "udpListen": "127.0.0.1:27016",
  "regions": {"eu": "", "us": "", "usw": "", "asia": "", "jp": "", "kr": "", "sa": ""}
}
JSON
build/release/vayle-sessionserver --settings "$devcert/sessionserver.json" &
server=$!
build/release/vayle --session-server 127.0.0.1:27015 --session-ca "$devcert/cert.pem" "$@"
