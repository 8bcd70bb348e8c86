#!/usr/bin/env bash
# Builds REVISION's release simbalanza-cli from a clean copy of its tree, for
# a benchmark to measure beside this one's; prints the program's path.
# Usage: scripts/build-revision.sh REVISION
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=build/bench-earlier/source
rm -rf "$source_dir"
mkdir -p "$source_dir"
git archive "$1" | tar -x -C "$source_dir"
cmake -S "$source_dir" -B build/bench-earlier/build -DCMAKE_BUILD_TYPE=Release -DSIMBALANZA_TESTS=OFF >/dev/null
cmake --build build/bench-earlier/build -j6 --target simbalanza-cli >&2
echo build/bench-earlier/build/cli/simbalanza-cli
