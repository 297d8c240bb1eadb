#!/usr/bin/env bash
# Sets up, builds, and opens the editor on the bundled demo data. JOBS caps the parallel
# build jobs (default: every core).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# Before the build, which takes minutes on a fresh clone: xdotool asks the X server when
# it is already installed; before that, a local display must at least have its socket.
display_reachable() {
  [ -n "${DISPLAY:-}" ] || return 1
  if command -v xdotool >/dev/null; then
    xdotool getdisplaygeometry >/dev/null 2>&1
  elif [[ "$DISPLAY" =~ ^(unix)?:([0-9]+) ]]; then
    [ -S "/tmp/.X11-unix/X${BASH_REMATCH[2]}" ]
  fi
}
if ! display_reachable; then
  echo "tarnby-ed needs a graphical display, and none is reachable (DISPLAY='${DISPLAY:-}'): run this from a desktop session." >&2
  exit 1
fi
bash scripts/setup.sh
cd build/demo
exec ../app/tarnby-ed "$@"
