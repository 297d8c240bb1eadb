// Ratios that hold on a busy machine: both sides of a ratio measured in the same run,
// taking turns in short repetitions (A, B, A, B, ...), so that whatever else the machine
// does falls on both alike. A side's figure is the median of its repetitions; the
// spread is that of the ratios of neighbouring repetitions.
#ifndef TARNBY_BENCH_RATIOS_H
#define TARNBY_BENCH_RATIOS_H

#include <sys/types.h>

#include <vector>

#include "bench/bench.h"

// One side's medians, in seconds per iteration.
struct SideFigures {
  double wall;                  // up to the X server's reply to the last request
  double editorCpu;             // this process's CPU time
  double serverCpu;             // the X server's CPU time, from its /proc schedstat
};

enum Measure { WALL_TIME, EDITOR_AND_SERVER_CPU, EDITOR_CPU, SERVER_CPU };

struct RatioRun {
  SideFigures measured, base;
  double ratio;                 // of the two sides' medians of `measure`
  double low, high;             // 10th and 90th percentile of the repetitions' ratios
};

// The X server whose CPU time the figures include; 0: none is counted.
void count_server_cpu(pid_t server);
// Seconds on the monotonic clock: the wall time of the figures.
double wall_seconds();
// What the kernel counts of process `pid` (0: this one) in /proc/PID/schedstat: the
// seconds it ran on a CPU and those it waited, ready to run, for one; 0 when they
// cannot be read.
struct Scheduled {
  double ran, waited;
};
Scheduled scheduled(pid_t pid);
// The seconds process `pid` has run on a CPU; 0 for no process (0 or less).
double run_seconds(pid_t pid);

// Measures `measured` against `base` in `repetitions` turns of about `seconds` each side.
RatioRun run_ratio(const Work &measured, const Work &base, Measure measure, int repetitions,
                   double seconds);

// Measures `pair.first` against `pair.second` in `repetitions` turns of one event each,
// each after its setup, and `pair.prepare` once before them.
RatioRun run_event_pair(const EventPair &pair, Measure measure, int repetitions);

// Bytes this process sends to its X server per step of `work`, over `steps` steps: what
// it wrote less what its console (standard output, a file) grew by.
double bytes_per_step(const Work &work, int steps);

#endif
