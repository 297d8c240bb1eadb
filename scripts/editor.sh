#!/usr/bin/env bash
# Sets up, builds, and opens the editor on the bundled demo data.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh
if [ -z "${DISPLAY:-}" ] || ! xdotool getdisplaygeometry >/dev/null 2>&1; then
  echo "tarnby-ed needs a graphical display, and none is reachable (DISPLAY='${DISPLAY:-}'): run this from a desktop session." >&2
  exit 1
fi
cd build/demo
exec ../app/tarnby-ed "$@"
