#!/usr/bin/env bash
# The Wine server for one test run: server.sh start|stop STATE_DIR.
# Wine's output always goes to files: its background services inherit the
# descriptors of whoever starts them, and a pipe they hold never ends.
set -uo pipefail
here=$(dirname "$(realpath "$0")")
. "$here/env.sh" "$2"
mkdir -p "$state" "$HOME" "$WINEPREFIX"
close_inherited_fds
log="$state/server.log"

stop_everything() {
  # -k only asks; -w waits until that server and its processes are gone.
  "$WINESERVER" -k >>"$log" 2>&1 </dev/null
  timeout 30 "$WINESERVER" -w >>"$log" 2>&1 </dev/null
  # Pairs left by a harness that was killed.
  local pidfile pid
  for pidfile in "$state"/pairs/*/socat.pid; do
    [[ -f "$pidfile" ]] || continue
    pid=$(<"$pidfile")
    [[ "$(cat /proc/"$pid"/comm 2>/dev/null)" == socat ]] && kill "$pid" 2>/dev/null
  done
  rm -rf "$state/pairs"
  remove_pty_links
  # Clients of a server that crashed wait for it forever; only this prefix's.
  for pid in $(pgrep -u "$(id -u)" -f '\.exe' || true); do
    tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX" && kill -9 "$pid" 2>/dev/null
  done
  if [[ -f "$state/xvfb.pid" ]]; then
    pid=$(<"$state/xvfb.pid")
    [[ "$(cat /proc/"$pid"/comm 2>/dev/null)" == Xvfb ]] && kill "$pid" 2>/dev/null
    rm -f "$state/xvfb.pid" "$state/display" "$state/display.number"
  fi
}

case "$1" in
start)
  : >"$log"
  stop_everything
  # An X server of our own for the window tests, on a display it picks free.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$state/display.number" \
    </dev/null >>"$log" 2>&1 &
  echo $! >"$state/xvfb.pid"
  for _ in $(seq 100); do [[ -s "$state/display.number" ]] && break; sleep 0.05; done
  [[ -s "$state/display.number" ]] || { echo "Xvfb didn't start; see $log" >&2; exit 1; }
  echo ":$(tr -d '[:space:]' <"$state/display.number")" >"$state/display"
  export DISPLAY=$(<"$state/display")
  # A persistent server first, so that nothing we add later meets a device scan.
  "$WINESERVER" -p >>"$log" 2>&1 </dev/null
  # Creates the prefix on the first run (seconds) and starts the services.
  if ! timeout 180 "$WINE" wineboot >>"$log" 2>&1 </dev/null; then
    echo "wineboot failed; see $log" >&2
    exit 1
  fi
  mkdir -p "$state/pairs"
  echo "Wine server running for $WINEPREFIX"
  ;;
stop)
  stop_everything
  echo "Wine server stopped"
  ;;
*)
  echo "usage: $0 start|stop STATE_DIR" >&2
  exit 2
  ;;
esac
