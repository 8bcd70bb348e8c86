#!/usr/bin/env bash
# Set-up, build and every test: Linux, then the Windows build under Wine.
# Usage: scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)
cmake --preset default -DSIMBALANZA_WERROR=ON -DSIMBALANZA_TESTS=ON
cmake --build --preset default -j"$jobs"
ctest --preset default -j"$jobs"

# The Wine tests stop their own server; this only covers an interrupted run.
trap 'tests/wine/server.sh stop build/windows/wine >/dev/null 2>&1 || true' EXIT
cmake --preset windows -DSIMBALANZA_WERROR=ON -DSIMBALANZA_TESTS=ON
cmake --build --preset windows -j"$jobs"
ctest --preset windows -j"$jobs"
