#!/usr/bin/env bash
# Builds the release simbalanza-cli, the event-driven C responder and the
# hosts, and measures a thousand scales in one process beside a process per
# scale; with a git revision, that revision's simbalanza-cli beside them
# (a process per scale). Usage: scripts/bench-many.sh [REVISION] [many_scales.py options...]
# (--rounds R, default 3; --seconds S, default 20, shared among the rounds).
# About three minutes. Not a test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset bench >/dev/null
cmake --build --preset bench -j6 --target simbalanza-cli bench_responder bench_hosts

earlier=()
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  earlier=(--earlier "$(scripts/build-revision.sh "$1")")
  shift
fi
/usr/bin/python3 bench/many_scales.py --cli build/bench/cli/simbalanza-cli --responder build/bench/bench/responder \
  --hosts build/bench/bench/hosts "${earlier[@]}" "$@"
