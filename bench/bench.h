// The editor's benchmarks, registered by subsystem, and the settings every one of them
// shares. Times are wall-clock: the X server's share of a redraw is part of its cost.
#ifndef TARNBY_BENCH_BENCH_H
#define TARNBY_BENCH_BENCH_H

#include <benchmark/benchmark.h>

// Registers `fn` under `name` ("work/size") with the shared settings.
benchmark::internal::Benchmark *add_benchmark(const char *name,
                                              void (*fn)(benchmark::State &));

void register_level_benchmarks();
// Needs the shown main window: the views draw into it.
void register_view_benchmarks();

#endif
