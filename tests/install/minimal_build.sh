#!/usr/bin/env bash
# The minimal build: a second tree with the tests off, in which GoogleTest and X11 may
# not even be looked for, builds all it holds, the two programs among them; each then
# answers --version. All of it in one build: one build of two named targets makes them
# one after the other.
# Usage: minimal_build.sh SOURCE_DIR TREE VERSION
set -euo pipefail
source_dir=$1 tree=$2 version=$3
cmake -S "$source_dir" -B "$tree" -DBUILD_TESTING=OFF --no-warn-unused-cli \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_X11=ON >"$tree.log" 2>&1 ||
  { cat "$tree.log"; exit 1; }
cmake --build "$tree" -j"${JOBS:-$(nproc)}" >>"$tree.log" 2>&1 ||
  { cat "$tree.log"; exit 1; }
for program in app/tarnby-ed tools/level_tool/tarnby-level; do
  answer=$("$tree/$program" --version)
  [ "$answer" = "$(basename "$program") $version" ] ||
    { echo "$program --version printed '$answer'"; exit 1; }
done
echo "the programs build with the tests off"
