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

xvfb=""
cleanup() {
  set +e
  "$WINESERVER" -k >>"$log" 2>&1 </dev/null
  timeout 30 "$WINESERVER" -w >>"$log" 2>&1 </dev/null
  local pidfile pid
  for pidfile in "$state"/pairs/*/socat.pid; do
    [[ -f "$pidfile" ]] || continue
    pid=$(<"$pidfile")
    [[ "$(cat /proc/"$pid"/comm 2>/dev/null)" == socat ]] && kill "$pid" 2>/dev/null
  done
  rm -rf "$state/pairs"
  remove_pty_links
  if [[ -n "$xvfb" ]]; then
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
  fi
  rm -f "$state/display.number"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$state/display.number" </dev/null >>"$log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [[ -s "$state/display.number" ]] && break; sleep 0.05; done
[[ -s "$state/display.number" ]] || { echo "Xvfb didn't start; see $log" >&2; exit 1; }
export DISPLAY=":$(tr -d '[:space:]' <"$state/display.number")"

# A pty link present while the server scans devices can hang it: the
# persistent server first, the link only once it is up.
remove_pty_links
"$WINESERVER" -p >>"$log" 2>&1 </dev/null
echo "Wine prefix $WINEPREFIX (created on the first run: this can take a minute)" >&2
timeout 180 "$WINE" wineboot >>"$log" 2>&1 </dev/null || { echo "wineboot failed; see $log" >&2; exit 1; }

# The port the drop-down selects at start: the first in Wine's serial map,
# or COM1, first of the fallback list, when the map is empty.
"$WINE" reg query 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' >"$state/serialcomm.txt" 2>>"$log" </dev/null || true
port=$(tr -d '\r' <"$state/serialcomm.txt" | awk '$2 ~ /^REG_(EXPAND_)?SZ$/ { print $3; exit }')
port=${port:-COM1}
echo "Wine's serial map: $(tr -d '\r' <"$state/serialcomm.txt" | awk '$2 ~ /^REG_/ { printf "%s=%s ", $1, $3 }')" >&2
echo "the drop-down selects $port at start; the host's pair is mapped there" >&2

export WINE
/usr/bin/python3 bench/wine/banco.py "$runs" "$exe" "$port" "$state"
