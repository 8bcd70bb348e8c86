#!/usr/bin/env bash
# Set-up, build and start simbalanza.
# Usage: scripts/run.sh            the window
#        scripts/run.sh cli ARGS   simbalanza-cli ARGS (e.g. scripts/run.sh cli --virtual)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh run
# The tests are built too where the test command's set-up put GoogleTest.
tests=OFF
dpkg-query -W -f='${Status}' libgtest-dev 2>/dev/null | grep -q "install ok installed" && tests=ON
cmake --preset default -DSIMBALANZA_TESTS=$tests >/dev/null
# Both programs and what `cmake --install` takes (the man pages among them).
cmake --build --preset default -j"$(nproc)" --target simbalanza simbalanza-cli package_files >&2
if [ "${1:-}" = cli ]; then
  shift
  exec build/default/cli/simbalanza-cli "$@"
fi
exec build/default/app/simbalanza "$@"
