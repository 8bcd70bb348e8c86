#!/usr/bin/env bash
# Set-up, build and start simbalanza. Usage: scripts/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh run
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)" --target simbalanza
exec build/default/app/simbalanza
