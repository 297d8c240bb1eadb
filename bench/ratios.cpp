// The interleaved runner: clocks for wall time, this process's CPU and the X server's
// CPU, read once at each end of a repetition so that reading them costs the figures
// nothing measurable.
#include "bench/ratios.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

static pid_t serverPid;

void count_server_cpu(pid_t server) { serverPid = server; }

static double clock_seconds(clockid_t clock) {
  timespec t;
  clock_gettime(clock, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

// The first two fields of /proc/PID/schedstat: nanoseconds the task has run on a CPU and
// waited on a run queue for one, the finest figures the kernel keeps (its /proc stat
// counts whole clock ticks).
Scheduled scheduled(pid_t pid) {
  std::string path = pid ? "/proc/" + std::to_string(pid) + "/schedstat" : "/proc/self/schedstat";
  FILE *in = fopen(path.c_str(), "r");
  unsigned long long ran = 0, waited = 0;
  if (in) {
    if (fscanf(in, "%llu %llu", &ran, &waited) != 2) ran = waited = 0;
    fclose(in);
  }
  return {ran * 1e-9, waited * 1e-9};
}

double run_seconds(pid_t pid) { return pid > 0 ? scheduled(pid).ran : 0; }

double wall_seconds() { return clock_seconds(CLOCK_MONOTONIC); }

static SideFigures read_clocks() {
  return {clock_seconds(CLOCK_MONOTONIC), clock_seconds(CLOCK_PROCESS_CPUTIME_ID), run_seconds(serverPid)};
}

// One repetition of `steps` steps, prepared first; figures per step.
static SideFigures repeat(const Work &work, long steps) {
  work.prepare();
  SideFigures start = read_clocks();
  for (long k = 0; k < steps; k++) work.step();
  SideFigures end = read_clocks();
  return {(end.wall - start.wall) / steps, (end.editorCpu - start.editorCpu) / steps,
          (end.serverCpu - start.serverCpu) / steps};
}

// How many steps of `work` fill about `seconds`, at least one.
static long steps_for(const Work &work, double seconds) {
  work.prepare();
  const double start = clock_seconds(CLOCK_MONOTONIC);
  long steps = 0;
  do {
    work.step();
    steps++;
  } while (clock_seconds(CLOCK_MONOTONIC) - start < seconds);
  return steps;
}

static double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

static double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * (v.size() - 1) + 0.5)];
}

static double measured_by(const SideFigures &f, Measure measure) {
  switch (measure) {
    case WALL_TIME:
      return f.wall;
    case EDITOR_CPU:
      return f.editorCpu;
    case SERVER_CPU:
      return f.serverCpu;
    case EDITOR_AND_SERVER_CPU:
    default:
      return f.editorCpu + f.serverCpu;
  }
}

static SideFigures medians(const std::vector<SideFigures> &samples) {
  std::vector<double> wall, editor, server;
  for (const SideFigures &s : samples) {
    wall.push_back(s.wall);
    editor.push_back(s.editorCpu);
    server.push_back(s.serverCpu);
  }
  return {median(wall), median(editor), median(server)};
}

static double ratio_of(const SideFigures &a, const SideFigures &b, Measure measure) {
  return measured_by(a, measure) / measured_by(b, measure);
}

static RatioRun ratio_run(const std::vector<SideFigures> &a, const std::vector<SideFigures> &b,
                          const std::vector<double> &ratios, Measure measure) {
  RatioRun run;
  run.measured = medians(a);
  run.base = medians(b);
  run.ratio = ratio_of(run.measured, run.base, measure);
  run.low = percentile(ratios, 0.1);
  run.high = percentile(ratios, 0.9);
  return run;
}

RatioRun run_ratio(const Work &measured, const Work &base, Measure measure, int repetitions,
                   double seconds) {
  const long measuredSteps = steps_for(measured, seconds), baseSteps = steps_for(base, seconds);
  std::vector<SideFigures> a, b;
  std::vector<double> ratios;
  for (int r = 0; r < repetitions; r++) {
    a.push_back(repeat(measured, measuredSteps));
    b.push_back(repeat(base, baseSteps));
    ratios.push_back(ratio_of(a.back(), b.back(), measure));
  }
  return ratio_run(a, b, ratios, measure);
}

static SideFigures time_event(void (*event)()) {
  SideFigures start = read_clocks();
  event();
  SideFigures end = read_clocks();
  return {end.wall - start.wall, end.editorCpu - start.editorCpu, end.serverCpu - start.serverCpu};
}

RatioRun run_event_pair(const EventPair &pair, Measure measure, int repetitions) {
  pair.prepare();
  std::vector<SideFigures> a, b;
  std::vector<double> ratios;
  for (int r = 0; r < repetitions; r++) {
    pair.setupFirst();
    a.push_back(time_event(pair.first));
    pair.setupSecond();
    b.push_back(time_event(pair.second));
    ratios.push_back(ratio_of(a.back(), b.back(), measure));
  }
  return ratio_run(a, b, ratios, measure);
}

// The "wchar:" line of /proc/self/io: every byte this process has handed to write and
// its kin, the X connection's included.
static long long bytes_written() {
  FILE *in = fopen("/proc/self/io", "r");
  long long bytes = -1;
  char line[128];
  while (in && fgets(line, sizeof line, in))
    if (sscanf(line, "wchar: %lld", &bytes) == 1) break;
  if (in) fclose(in);
  return bytes;
}

static long long console_size() {
  fflush(stdout);
  return ftell(stdout);
}

double bytes_per_step(const Work &work, int steps) {
  work.prepare();
  // The console is flushed before each count of what was written, so its bytes are
  // counted on both sides of the difference or on neither.
  const long long console = console_size(), written = bytes_written();
  for (int k = 0; k < steps; k++) work.step();
  const long long consoleGrew = console_size() - console;
  return static_cast<double>(bytes_written() - written - consoleGrew) / steps;
}
