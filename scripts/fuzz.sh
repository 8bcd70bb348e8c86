#!/usr/bin/env bash
# Builds the fuzz targets and runs each for a bounded time.
# Usage: scripts/fuzz.sh [seconds per target, default 60]
# New inputs go to build/fuzz/corpus/<target>; the seeds in fuzz/corpus stay as
# they are. A crash leaves its input in build/fuzz/artifacts and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
scripts/setup.sh
cmake --preset fuzz
cmake --build --preset fuzz -j"$(nproc)" --target fuzz_respuesta fuzz_entrega fuzz_control

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p build/fuzz/artifacts
for target in respuesta entrega control; do
  echo "== fuzz_$target for ${seconds}s"
  mkdir -p "build/fuzz/corpus/$target"
  build/fuzz/fuzz/fuzz_$target -max_total_time="$seconds" -max_len=8192 -timeout=20 \
    -print_final_stats=1 -artifact_prefix="build/fuzz/artifacts/$target-" \
    "build/fuzz/corpus/$target" "fuzz/corpus/$target"
done
