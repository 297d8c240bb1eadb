#!/usr/bin/env bash
# Sets up, builds, and runs every test; the GUI tests start their own Xvfb servers.
# JOBS caps the parallel build and test jobs (default: every core).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
export JOBS=${JOBS:-$(nproc)}
# The tests type and compare texts beyond ASCII, and the tools they run word their
# messages by the locale: one UTF-8 locale, whoever runs them, with untranslated messages.
export LC_ALL=C.UTF-8
unset LANGUAGE
# Chromium shows the tile catalogue page in one test; the editor itself needs none of it.
TARNBY_TEST_PACKAGES=chromium bash scripts/setup.sh
ctest --test-dir build --output-on-failure -j"$JOBS"

# The same suite again under AddressSanitizer and UndefinedBehaviorSanitizer, the real
# editor of the GUI tests included: the first error ends its test with a failure.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNBY_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$JOBS"
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
  ctest --test-dir build-asan --output-on-failure -j"$JOBS"
