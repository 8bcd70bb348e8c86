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
  revision=$1
  shift
  source_dir=build/bench-earlier/source
  rm -rf "$source_dir"
  mkdir -p "$source_dir"
  git archive "$revision" | tar -x -C "$source_dir"
  cmake -S "$source_dir" -B build/bench-earlier/build -DCMAKE_BUILD_TYPE=Release -DSIMBALANZA_TESTS=OFF >/dev/null
  cmake --build build/bench-earlier/build -j6 --target simbalanza-cli
  earlier=(--earlier build/bench-earlier/build/cli/simbalanza-cli)
fi
/usr/bin/python3 bench/scales.py --cli build/bench/cli/simbalanza-cli --floor build/bench/floor "${earlier[@]}" "$@"
