# Sourced by the Wine harness with the state folder as $1: everything Wine
# touches stays inside it, never in the user's home.
state=$(realpath -m "$1")
export WINEPREFIX="$state/prefix"
export HOME="$state/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export WINEDEBUG=-all
# No Mono or Gecko installers, no menu entries written for the desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win64
# Window tests get the harness's own X server; the rest need none.
if [[ -f "$state/display" ]]; then export DISPLAY=$(<"$state/display"); else unset DISPLAY; fi
unset WAYLAND_DISPLAY

wine_program() {
  local candidate
  for candidate in /usr/lib/wine/wine64 "$(command -v wine64 || true)" "$(command -v wine || true)"; do
    [[ -n "$candidate" && -x "$candidate" ]] && { echo "$candidate"; return; }
  done
  echo "wine not found; run scripts/setup.sh" >&2
  return 1
}
WINE=$(wine_program)
WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)

# Links in dosdevices that point at pseudo-terminals, or at the pairs' links,
# are ours; one left over while the server starts would hang its device scan.
remove_pty_links() {
  local link
  for link in "$WINEPREFIX"/dosdevices/com*; do
    [[ -L "$link" ]] || continue
    case "$(readlink "$link")" in /dev/pts/* | "$state"/pairs/*) rm -f "$link" ;; esac
  done
}

# ctest hands its own log and pipes to tests; Wine's background services
# would keep them open long after the run, so a Wine command gets none.
close_inherited_fds() {
  local fd
  for fd in /proc/$$/fd/*; do
    fd=${fd##*/}
    ((fd > 2 && fd != 255)) && eval "exec $fd>&-"
  done
  return 0
}
