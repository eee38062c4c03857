#!/usr/bin/env bash
# Sets up, builds (release) and starts the game against a local web backend
# and a local session server.
#
# Driving it with xdotool under Xvfb (no window manager): keys go to the
# window that holds the X input focus, and a client's window takes it when it
# appears, so with a second client give it back to the one you drive first.
# Hold keys rather than tapping them: movement reads the key while it is down.
#   id=$(xdotool search --name '^Vayle$' | head -1)   # the first client
#   xdotool windowraise "$id" windowfocus --sync "$id"
#   xdotool keydown w; sleep 2; xdotool keyup w
#   xdotool mousemove_relative -- 40 0   # mouse look, in a round (also with SDL_MOUSE_RELATIVE_MODE_WARP=1)
# Clicks go to the window under the pointer (the one raised last).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)" --target vayle vayle-backend vayle-sessionserver

# The local backend keeps its accounts in the player's data folder, so an
# account registered today still logs in tomorrow.
data="${VAYLE_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/Brasquell/Vayle}"
mkdir -p "$data"

# VAYLE_PORT_BASE=N moves the backend to port N and the session server to
# N+1 (front door), N+2 (game traffic) and N+3 (chat), so two copies can run
# side by side.
base="${VAYLE_PORT_BASE:-}"
backendPort="${base:-8642}"
frontDoor="$(( ${base:-27014} + 1 ))"
udpPort="$(( ${base:-27014} + 2 ))"
chatPort="$(( ${base:-27014} + 3 ))"
deployment="$(pwd)/config/deployment.dev.json"
if [[ -n "$base" ]]; then
  deployment="$data/deployment.json"
  sed "s#127.0.0.1:8642#127.0.0.1:$backendPort#g" config/deployment.dev.json > "$deployment"
fi
build/release/vayle-backend --port "$backendPort" --db "$data/local-backend.db" &
backend=$!
server=""
trap 'kill $server "$backend" 2>/dev/null || true' EXIT

# The session server on loopback, with the development certificate that
# set-up made; it checks accounts with the local backend, taking the token
# from the development deployment settings.
devcert="$(pwd)/build/devcert"
serverSettings="$data/sessionserver.json"
cat > "$serverSettings" <<JSON
{
  "deployment": "$deployment",
  "certificate": "$devcert/cert.pem",
  "key": "$devcert/key.pem",
  "frontDoorListen": "127.0.0.1:$frontDoor",
  "udpListen": "127.0.0.1:$udpPort",
  "chatListen": "127.0.0.1:$chatPort",
  "chatAppName": "Vayle",
  "chatAppSecret": "vayle-chat-public-id",
  "chatData": "$data/chat",
  "regions": {"eu": "", "us": "", "usw": "", "asia": "", "jp": "", "kr": "", "sa": ""}
}
JSON
build/release/vayle-sessionserver --settings "$serverSettings" &
server=$!
# The client keeps its preferences and saved login in the same folder, so
# copies side by side do not share keys, language or login.
build/release/vayle --settings "$deployment" --session-server "127.0.0.1:$frontDoor" --session-ca "$devcert/cert.pem" \
  --chat-server "127.0.0.1:$chatPort" --data "$data" "$@"
