// The editor's benchmarks, registered by subsystem, and the settings every one of them
// shares. Each figure is timed by the wall clock and by the CPU time of the bench and of
// its X server, whose share of a redraw is part of its cost; the ratio targets
// (bench_main.cpp) judge most by CPU time, which waits for a core on a shared machine do
// not swell, and the save and the large paint against a redraw by wall time.
#ifndef TARNBY_BENCH_BENCH_H
#define TARNBY_BENCH_BENCH_H

#include <benchmark/benchmark.h>

// Registers `fn` under `name` ("work/size") with the shared settings.
benchmark::internal::Benchmark *add_benchmark(const char *name,
                                              void (*fn)(benchmark::State &));

// One figure that a ratio target can take: `prepare` makes the state its steps need
// (untimed, and again whenever the other side of a ratio has run in between); one
// `step` is one iteration.
struct Work {
  const char *name;             // "work/size", as the benchmark table shows it
  void (*prepare)();
  void (*step)();
};

// Registers `work` under its name: prepared once, then stepped.
void add_benchmark(const Work &work);
// Ends the bench with `why` on standard error and exit status 1.
[[noreturn]] void fail_bench(const char *why);

void register_level_benchmarks();
// Needs the shown main window: the views draw into it.
void register_view_benchmarks();
// Needs the shown main window under the pointer's reach, and the server's XTEST.
void register_pointer_benchmarks();

// The figures the targets set side by side.
extern const Work viewRedraw, viewFloor, preview180x190, preview4096;
extern const Work paint128, paint4096, paintWhole128;
extern const Work saveLevel, saveFloor, undoTenGroups, undoOneGroup;
extern const Work pointerPaint128, pointerPaint4096, bareMotion, pointerPaintRecovery128;
// Bytes a 1 x 1 paint event on a 4096 x 4096 map adds to the recovery file, over `steps`.
double recovery_bytes_per_paint(int steps);

#endif
