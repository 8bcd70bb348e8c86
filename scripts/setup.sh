#!/usr/bin/env bash
# Installs what simbalanza needs on Debian 12, only when something is missing.
# Usage: scripts/setup.sh [run|test]
#   run:  building and running the window (scripts/run.sh)
#   test: everything: the tests, the Windows build under Wine, sanitizers,
#         fuzzing, the benchmark and the package checks (the default)
set -euo pipefail
profile=${1:-test}

run_packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev libxcb1-dev
  libcli11-dev nlohmann-json3-dev libboost1.74-dev libtomlplusplus-dev
  fonts-dejavu-core fonts-liberation2
)
test_packages=(
  git libgtest-dev libgmock-dev googletest libbenchmark-dev libx11-dev
  clang libclang-rt-14-dev
  socat python3-serial python3-pytest python3-pytest-xdist python3-venv python3-pip python3-setuptools xvfb xauth xdotool x11-utils imagemagick
  chromium chromium-driver python3-selenium
  g++-mingw-w64-x86-64 wine64 wine fonts-wine
  lintian appstream
)

case "$profile" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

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
