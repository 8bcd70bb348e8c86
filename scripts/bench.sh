#!/usr/bin/env bash
# Builds the release program with its benchmark and prints the table of figures.
# Usage: scripts/bench.sh [runs, default 3] [flood seconds, default 60]
# Takes about (3 min + twice the flood) per run. Not part of the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset bench >/dev/null
cmake --build --preset bench -j"$(nproc)" --target simbalanza_bench simbalanza simbalanza-cli

# The start-up figure needs an X display: one of our own, gone on the way out.
displayfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$displayfile" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -f "$displayfile"' EXIT
for _ in $(seq 100); do
  [ -s "$displayfile" ] && break
  sleep 0.05
done
if [ -s "$displayfile" ]; then
  export DISPLAY=":$(head -n1 "$displayfile")"
else
  echo "no X display; start-up is not measured" >&2
  unset DISPLAY
fi
unset QT_QPA_PLATFORM  # the program under start-up runs on that display
# Others' work on the machine moves the tails: say how busy it was.
echo "$(nproc) cores; load average (1, 5, 15 min) at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
build/bench/bench/simbalanza_bench "$@"
echo "load average (1, 5, 15 min) at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
