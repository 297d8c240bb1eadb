#!/usr/bin/env bash
# Runs the performance benchmarks and the memory figure: installs Google Benchmark beside
# the set-up's packages, builds a Release tree in build-release/, and runs both programs
# (each starts its own Xvfb). Exits 1 when a target is missed. Extra arguments go to the
# benchmark program (e.g. --benchmark_filter=save). JOBS caps the parallel build jobs.
# BENCH_CPUS=3,7 pins the bench to core 3 and its X server to core 7 (by default the
# last two cores it may use).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
export JOBS=${JOBS:-$(nproc)}
bash scripts/setup.sh libbenchmark-dev libxtst-dev
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-release -j"$JOBS" --target bench bench_memory

# The bench data, the saved levels and the editor's console lines live here for the run.
TMPDIR="$(mktemp -d)"
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT

echo "Cores: $(nproc); $(uptime)"
status=0
build-release/bench/bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true "$@" ||
  status=$?
build-release/bench/bench_memory || status=$?
exit "$status"
