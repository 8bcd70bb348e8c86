#!/usr/bin/env bash
# Builds the release simbalanza-cli, the event-driven C responder and the
# hosts, and measures a thousand scales in one process beside a process per
# scale; with a git revision, that revision's simbalanza-cli beside them
# (a process per scale). Usage: scripts/bench-many.sh [REVISION] [many_scales.py options...]
# About two minutes. Not a test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset bench >/dev/null
cmake --build --preset bench -j6 --target simbalanza-cli
cc -O2 -Wall -o build/bench/responder bench/responder.c
cc -O2 -Wall -o build/bench/hosts bench/hosts.c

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
/usr/bin/python3 bench/many_scales.py --cli build/bench/cli/simbalanza-cli --responder build/bench/responder \
  --hosts build/bench/hosts "${earlier[@]}" "$@"
