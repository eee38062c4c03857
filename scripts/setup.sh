#!/usr/bin/env bash
# Installs the Debian packages the build needs; does nothing when they are present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  nlohmann-json3-dev libfribidi-dev libfreetype-dev libharfbuzz-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev libcrypt-dev libcpp-httplib-dev libsqlite3-dev libstb-dev libssl-dev
  libbullet-dev librecast-dev libenet-dev openssl
  fonts-dejavu-core fonts-noto-core fonts-ipafont-gothic
  libsdl2-dev libglew-dev libimgui-dev libopenal-dev libgl1-mesa-dri xvfb xauth
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A self-signed development certificate for the session server's TLS front
# door (local play), made once in the ignored build folder and never
# committed. Tests make their own at run time.
devcert="$(pwd)/build/devcert"
if ! openssl x509 -in "$devcert/cert.pem" -noout -checkend 86400 >/dev/null 2>&1; then
  mkdir -p "$devcert"
  (umask 077 && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 365 \
    -subj "/CN=localhost" -addext "subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1" \
    -addext "basicConstraints=critical,CA:TRUE" \
    -keyout "$devcert/key.pem" -out "$devcert/cert.pem" >/dev/null 2>&1)
  echo "Made the development certificate in $devcert"
fi
