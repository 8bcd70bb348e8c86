#!/usr/bin/env bash
# Set-up, build and start simbalanza. Usage: scripts/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh run
# The tests are built too where the test command's set-up put GoogleTest.
tests=OFF
dpkg-query -W -f='${Status}' libgtest-dev 2>/dev/null | grep -q "install ok installed" && tests=ON
cmake --preset default -DSIMBALANZA_TESTS=$tests >/dev/null
cmake --build --preset default -j"$(nproc)" --target simbalanza
exec build/default/app/simbalanza
