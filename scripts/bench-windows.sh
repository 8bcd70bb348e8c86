#!/usr/bin/env bash
# Builds SimBalanza.exe and prints its figures measured under Wine, with the
# Linux side as the host. Usage: scripts/bench-windows.sh [runs, default 3]
# Takes about a minute per run, plus the prefix's creation the first time.
# Not part of the tests. Everything it starts is stopped on the way out.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${1:-3}
scripts/setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows -j"$(nproc)" --target simbalanza_windows
exe="$root/build/windows/app/SimBalanza.exe"

# A prefix and an X server of our own, so that a test run's are left alone.
. tests/wine/env.sh "$root/build/windows/wine-bench"
mkdir -p "$state" "$HOME" "$WINEPREFIX"
# Wine's background services inherit our descriptors: they get none but
# 0-2, and Wine's output goes to files, never to a pipe we wait on.
close_inherited_fds
log="$state/wine.log"
: >"$log"

# The tests' own server script: an X server, the persistent Wine server
# before any pty link, the prefix; and on the way out all of it stopped,
# the pairs and the program included.
trap 'tests/wine/server.sh stop "$state" >/dev/null' EXIT
trap 'exit 130' INT TERM
echo "Wine prefix $WINEPREFIX (created on the first run: this can take a minute)" >&2
tests/wine/server.sh start "$state" >/dev/null
export DISPLAY=$(<"$state/display")

# The port the drop-down selects at start: the first in Wine's serial map,
# or COM1, first of the fallback list, when the map is empty.
"$WINE" reg query 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' >"$state/serialcomm.txt" 2>>"$log" </dev/null || true
port=$(tr -d '\r' <"$state/serialcomm.txt" | awk '$2 ~ /^REG_(EXPAND_)?SZ$/ { print $3; exit }')
port=${port:-COM1}
echo "Wine's serial map: $(tr -d '\r' <"$state/serialcomm.txt" | awk '$2 ~ /^REG_/ { printf "%s=%s ", $1, $3 }')" >&2
echo "the drop-down selects $port at start; the host's pair is mapped there" >&2

export WINE
# Others' work on the machine moves the figures: say how busy it was.
echo "$(nproc) cores; load average (1, 5, 15 min) at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
/usr/bin/python3 bench/wine/bench.py "$runs" "$exe" "$port" "$state"
echo "load average (1, 5, 15 min) at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
