#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan and UBSan on) into build-fuzz/ and runs
# each target for SECONDS seconds (default 60): bash scripts/fuzz.sh [SECONDS] [TARGET...]
# New inputs collect in build-fuzz/corpus/TARGET, crashes in build-fuzz/crashes/TARGET;
# copy a crash into fuzz/corpus/TARGET once it is fixed, so that the test command replays it.
# JOBS caps the parallel build jobs (default: every core).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
export JOBS=${JOBS:-$(nproc)}
seconds=${1:-60}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(catalogue level sheet)

bash scripts/setup.sh clang-14 libclang-rt-14-dev
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARNBY_FUZZ=ON -DTARNBY_SANITIZE=ON -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build build-fuzz -j"$JOBS" --target "${targets[@]/%/_fuzzer}"

# The toolkit's own leaks are let pass as in the test command; everything else halts.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
status=0
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t" "build-fuzz/crashes/$t"
  echo "== $t: ${seconds}s"
  seeds=("fuzz/corpus/$t")
  [ "$t" != sheet ] || seeds+=(tests/pngsuite)
  # The first folder receives new inputs; the seed corpus in the tree stays as it is.
  if ! build-fuzz/fuzz/${t}_fuzzer -max_total_time="$seconds" -print_final_stats=1 \
       -artifact_prefix="build-fuzz/crashes/$t/" "build-fuzz/corpus/$t" "${seeds[@]}" \
       2>"build-fuzz/$t.log"; then
    status=1
  fi
  grep -E '^(Done|stat::number_of_executed_units)|ERROR|SUMMARY' "build-fuzz/$t.log" || true
done
exit $status
