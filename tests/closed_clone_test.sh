#!/usr/bin/env bash
# What of the test command a clone in a folder only root may enter (mode 0700, as
# `mktemp -d` and /root make it) could fail: the tests that run the editor as another
# user, with the clone and its build reached through such a folder, the test command's
# sanitizer options included. Skipped (77) where this is not root, who alone may run a
# program as another user.
# Usage: closed_clone_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1 build_dir=$2
if [ "$(id -u)" -ne 0 ]; then
  echo "running the editor as another user needs root: skipped"
  exit 77
fi
closed=$(mktemp -d)
trap 'rm -rf "$closed"' EXIT
ln -s "$source_dir" "$closed/source"
ln -s "$build_dir" "$closed/build"
export TARNBY_SOURCE_DIR=$closed/source TARNBY_BUILD_DIR=$closed/build
for options in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
  [ -z "${!options:-}" ] || export "$options=${!options//$source_dir/$closed/source}"
done
for program in commands_outside_change_test commands_recovery_test; do
  out=$("$closed/build/tests/$program" --gtest_filter='*AsNobody.*' 2>&1) || {
    echo "$out"
    exit 1
  }
  echo "$out"
  grep -q '^\[       OK \]' <<<"$out" || { echo "$program ran no test as nobody"; exit 1; }
done
