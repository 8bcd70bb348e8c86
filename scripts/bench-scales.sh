#!/usr/bin/env bash
# Builds the release simbalanza-cli and measures many scales at once beside
# the floor (a C program polling every 10 ms) and a blocking pyserial
# responder; with a git revision, that revision's simbalanza-cli beside them.
# Usage: scripts/bench-scales.sh [REVISION] [scales.py options...]
# Takes about four minutes a round (three rounds by default). Not a test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset bench >/dev/null
cmake --build --preset bench -j6 --target simbalanza-cli
cc -O2 -o build/bench/floor bench/floor.c

earlier=()
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  earlier=(--earlier "$(scripts/build-revision.sh "$1")")
  shift
fi
# Others' work on the machine moves the figures: say how busy it was.
echo "$(nproc) cores; load average (1, 5, 15 min) at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
/usr/bin/python3 bench/scales.py --cli build/bench/cli/simbalanza-cli --floor build/bench/floor "${earlier[@]}" "$@"
echo "load average (1, 5, 15 min) at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
