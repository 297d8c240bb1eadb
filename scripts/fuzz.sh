#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan and UBSan on) into build-fuzz/ and runs
# each target for SECONDS seconds (default 60): bash scripts/fuzz.sh [SECONDS] [TARGET...]
# WORKERS (default 2) processes fuzz each target at once; an input that runs longer than
# TIMEOUT seconds (default 10) counts as a hang and stops the run like a crash.
# New inputs collect in build-fuzz/corpus/TARGET, crashes in build-fuzz/crashes/TARGET;
# copy a crash into fuzz/corpus/TARGET once it is fixed, so that the test command replays it.
# JOBS caps the parallel build jobs (default: every core).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
export JOBS=${JOBS:-$(nproc)}
seconds=${1:-60}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(catalogue level sheet recovery)
workers=${WORKERS:-2}
timeout=${TIMEOUT:-10}

# Debian's default clang and its runtimes, libFuzzer among them.
bash scripts/setup.sh clang libclang-rt-dev

# The clang to build with: clang++, else the newest clang++-N on the PATH.
find_clang() {
  if command -v clang++ >/dev/null; then
    echo clang++
  else
    compgen -c clang++- | grep -E '^clang\+\+-[0-9]+$' | sort -t- -k2 -n | tail -1
  fi
}
cxx=$(find_clang)
if [ -z "$cxx" ]; then
  echo "Fuzzing needs clang with libFuzzer, and no clang++ is on the PATH: install clang and libclang-rt-dev." >&2
  exit 1
fi
if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }' |
     "$cxx" -x c++ -fsanitize=fuzzer,address -o /dev/null - 2>/dev/null; then
  echo "$cxx cannot link libFuzzer (-fsanitize=fuzzer): install its runtime (libclang-rt-dev, or libclang-rt-N-dev for clang++-N)." >&2
  exit 1
fi
CC=${cxx/clang++/clang} CXX=$cxx cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARNBY_FUZZ=ON -DTARNBY_SANITIZE=ON -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build build-fuzz -j"$JOBS" --target "${targets[@]/%/_fuzzer}"

# The toolkit's own leaks are let pass as in the test command; everything else halts.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
status=0
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t" "build-fuzz/crashes/$t"
  echo "== $t: ${seconds}s, $workers workers"
  seeds=("fuzz/corpus/$t")
  [ "$t" != sheet ] || seeds+=(tests/pngsuite)
  # The first folder receives new inputs; the seed corpus in the tree stays as it is.
  # Fork mode: the workers are child processes, and a crash, hang or running out of
  # memory in any of them ends the run with its input saved.
  if ! build-fuzz/fuzz/${t}_fuzzer -fork="$workers" -timeout="$timeout" -ignore_crashes=0 \
       -ignore_timeouts=0 -ignore_ooms=0 -max_total_time="$seconds" \
       -artifact_prefix="build-fuzz/crashes/$t/" "build-fuzz/corpus/$t" "${seeds[@]}" \
       2>"build-fuzz/$t.log"; then
    status=1
  fi
  grep -E 'ERROR|SUMMARY' "build-fuzz/$t.log" || true
  # The last status line counts every worker's executions.
  grep -E '^#[0-9]+: ' "build-fuzz/$t.log" | tail -1 |
    awk -v w="$workers" '{ n = substr($1, 2) + 0; t = $(NF - 4) + 0
      printf "executions: %d in %d s, %d a second a worker\n", n, t, t ? n / t / w : 0 }'
done
exit $status
