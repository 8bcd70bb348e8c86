#!/usr/bin/env bash
# Runs one cross-built test program under Wine: run.sh STATE_DIR PROGRAM [ARGS...].
# Before it starts, two socat pseudo-terminal pairs are made and both ends
# of each mapped to COM ports of the prefix (dosdevices/comN); the program
# finds them in SIMBALANZA_PTY_PAIRS ("COMlink:COMhost ..."). The ports
# lead to socat's links, not to the pts they name, so a pair that goes and
# comes back keeps its ports: running "/bin/sh DIR/again.sh" (DIR from
# SIMBALANZA_PTY_PAIR_DIRS, in the same order) ends the pair's socat, starts
# it again half a second later and then creates DIR/back. Expects the
# server that "server.sh start" leaves running.
set -uo pipefail
here=$(dirname "$(realpath "$0")")
. "$here/env.sh" "$1"
shift
close_inherited_fds
pairs_dir="$state/pairs"
mkdir -p "$pairs_dir"

socat_pids=()
slots=()
links=()
work=$(mktemp -d "$pairs_dir/run.XXXXXX")

cleanup() {
  local pid slot link
  for link in "${links[@]}"; do rm -f "$link"; done
  for pid in "${socat_pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${socat_pids[@]}"; do wait "$pid" 2>/dev/null; done
  # Relays that again.sh started again are no children of this shell.
  for pid in "$work"/*/socat.pid; do [[ -f "$pid" ]] && kill "$(<"$pid")" 2>/dev/null; done
  for slot in "${slots[@]}"; do rmdir "$slot" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# Sets `claimed` to a COM number no other run holds: the slot folder is the lock.
# (No command substitution here or below: the arrays must stay in this shell.)
claim_number() {
  local n
  for ((n = 100; n <= 250; n++)); do
    if mkdir "$pairs_dir/com$n" 2>/dev/null; then
      slots+=("$pairs_dir/com$n")
      claimed=$n
      return
    fi
  done
  echo "no free COM number" >&2
  return 1
}

# Makes pair $1 and adds "COMlink:COMhost" to `list`, its folder to `dirs`.
map_pair() {
  local dir="$work/$1" end names=""
  mkdir -p "$dir"
  local relay="socat pty,raw,echo=0,link=$dir/link pty,raw,echo=0,link=$dir/host"
  $relay </dev/null >/dev/null 2>"$dir/socat.log" &
  socat_pids+=($!)
  echo $! >"$dir/socat.pid"
  cat >"$dir/again.sh" <<EOS
kill \$(cat "$dir/socat.pid"); sleep 0.5; rm -f "$dir/back"
$relay </dev/null >/dev/null 2>>"$dir/socat.log" & echo \$! >"$dir/socat.pid"
for _ in \$(seq 100); do [ -L "$dir/link" ] && [ -L "$dir/host" ] && break; sleep 0.02; done
touch "$dir/back"
EOS
  for _ in $(seq 100); do
    [[ -L "$dir/link" && -L "$dir/host" ]] && break
    sleep 0.02
  done
  for end in link host; do
    [[ -L "$dir/$end" ]] || { echo "socat made no pair: $(cat "$dir/socat.log")" >&2; return 1; }
    claim_number || return 1
    ln -sfn "$dir/$end" "$WINEPREFIX/dosdevices/com$claimed"
    links+=("$WINEPREFIX/dosdevices/com$claimed")
    names+="${names:+:}COM$claimed"
  done
  list+="${list:+ }$names"
  dirs+="${dirs:+ }$dir"
}

list=""
dirs=""
for i in 1 2; do map_pair "$i" || exit 1; done
export SIMBALANZA_PTY_PAIRS="$list" SIMBALANZA_PTY_PAIR_DIRS="$dirs"

# Output to a file, never through a pipe: see server.sh.
out="$work/output"
timeout -k 5 120 "$WINE" "$@" >"$out" 2>&1 </dev/null
rc=$?
cat "$out"
exit $rc
