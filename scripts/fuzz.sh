#!/usr/bin/env bash
# Builds the fuzz targets and runs each for a bounded time.
# Usage: scripts/fuzz.sh [seconds per target, default 60]
# New inputs go to build/fuzz/corpus/<target>; the seeds in fuzz/corpus stay as
# they are. A crash leaves its input in build/fuzz/artifacts and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
scripts/setup.sh
cmake --preset fuzz -DSIMBALANZA_WERROR=ON
targets=(respuesta entrega control commands scales faults protocolfile recording dollar sics nci ecr ecr8217 sma toledo dialog dialog_records)
cmake --build --preset fuzz -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p build/fuzz/artifacts
# The targets run side by side, each on one core, each with a log of its own.
pids=()
for target in "${targets[@]}"; do
  mkdir -p "build/fuzz/corpus/$target"
  build/fuzz/fuzz/fuzz_$target -max_total_time="$seconds" -max_len=8192 -timeout=20 \
    -print_final_stats=1 -artifact_prefix="build/fuzz/artifacts/$target-" \
    "build/fuzz/corpus/$target" "fuzz/corpus/$target" >"build/fuzz/$target.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  if wait "${pids[$i]}"; then
    echo "== fuzz_${targets[$i]}: ${seconds}s, $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "build/fuzz/${targets[$i]}.log" | grep -o '[0-9]*$') runs, no fault"
  else
    echo "== fuzz_${targets[$i]} FAILED; its log:"
    tail -n 60 "build/fuzz/${targets[$i]}.log"
    failed=1
  fi
done
exit "$failed"
