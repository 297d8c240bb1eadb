#!/usr/bin/env bash
# Sets up, builds, and runs every test; the GUI tests start their own Xvfb servers.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"
