#!/usr/bin/env bash
# Installs what building, running and testing simbalanza need on Debian 12,
# only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libx11-dev
  libcli11-dev nlohmann-json3-dev libboost1.74-dev
  clang libclang-rt-14-dev
  socat python3-serial python3-pytest xvfb xauth xdotool x11-utils imagemagick
  fonts-dejavu-core fonts-liberation2
  g++-mingw-w64-x86-64 wine64 wine fonts-wine
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
