#!/usr/bin/env bash
# Installs the Debian packages the build needs; does nothing when they are present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  nlohmann-json3-dev libfribidi-dev libharfbuzz-dev libfreetype-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev libcrypt-dev libcpp-httplib-dev libsqlite3-dev libstb-dev libssl-dev
  libbullet-dev librecast-dev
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
