// The bench program: writes its own demo data, starts a private X server, builds the
// editor's main window as the editor does, runs every benchmark, and then judges the
// targets: ratios of two figures measured interleaved in this same run (absolute times
// drift between machines and loads; ratios do not), each over three runs in a row, and
// the bytes a paint sends to the X server. Exits 1 when a target is missed.
#include <FL/Fl.H>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "app/app.h"
#include "bench/bench.h"
#include "bench/fixture.h"
#include "bench/ratios.h"
#include "catalogue/catalogue.h"
#include "testkit/xvfb.h"
#include "views/views.h"

benchmark::internal::Benchmark *add_benchmark(const char *name,
                                              void (*fn)(benchmark::State &)) {
  return benchmark::RegisterBenchmark(name, fn)->UseRealTime()->Unit(benchmark::kMicrosecond);
}

void add_benchmark(const Work &work) {
  const Work *w = &work;
  benchmark::RegisterBenchmark(work.name, [w](benchmark::State &state) {
    w->prepare();
    for (auto _ : state) w->step();
  })->UseRealTime()->Unit(benchmark::kMicrosecond);
}

void fail_bench(const char *why) {
  fprintf(stderr, "bench: %s\n", why);
  exit(1);
}

namespace {

struct Target {
  const char *what;
  const Work &measured, &base;
  Measure measure;
  double limit;                 // measured / base may be at most this
};

// Ratios of work that waits on nothing but the processor are taken by the CPU time of the
// bench and its X server: on a machine shared with other work, wall time also counts the
// waits for a core, which fall on one side or the other. The map-size ratios stand
// against work that grows with the map, which would show many times over.
const Target TARGETS[] = {
    {"view redraw / fl_draw_image floor, CPU", viewRedraw, viewFloor, EDITOR_AND_SERVER_CPU, 1.5},
    {"preview 4096x4096 / 180x190, CPU", preview4096, preview180x190, EDITOR_AND_SERVER_CPU,
     1.25},
    {"paint 4096x4096 / paint 128x128, CPU", paint4096, paint128, EDITOR_AND_SERVER_CPU, 1.25},
    {"paint 4096x4096 / view redraw", paint4096, viewRedraw, WALL_TIME, 2.0},
    {"paint / paint redrawing whole, CPU", paint128, paintWhole128, EDITOR_AND_SERVER_CPU, 0.3},
    {"save / durable write floor", saveLevel, saveFloor, WALL_TIME, 1.5},
    // A changed gfx.png read again (palette pictures included) against the start's decode.
    {"gfx.png reload / start-up decode, CPU", sheetReload, sheetDecode, EDITOR_CPU, 1.5},
    // A changed Scenery.txt read into a 4096 x 4096 map, against a Save of that map.
    {"remap 4096x4096 / save 4096x4096", remapLevel, saveLevel4096, WALL_TIME, 2.0},
    // The bench's CPU alone: undo draws nothing until the next flush.
    {"undo+redo 100000: 1 group / 10, CPU", undoOneGroup, undoTenGroups, EDITOR_CPU, 1.3},
    // Real pointer motions (bench_pointer.cpp): a paint event against the bare motion
    // that every moving pointer costs, and the paint on a map 1024 times the size.
    {"pointer paint / bare motion, X CPU", pointerPaint128, bareMotion, SERVER_CPU, 1.5},
    {"pointer paint / bare motion, editor CPU", pointerPaint128, bareMotion, EDITOR_CPU, 2.0},
    {"pointer paint 4096x4096 / 128x128, CPU", pointerPaint4096, pointerPaint128,
     EDITOR_AND_SERVER_CPU, 1.25},
    // The recovery file kept (app/recovery.cpp) against none, for the same paint events.
    {"pointer paint, recovery / none, CPU", pointerPaintRecovery128, pointerPaint128,
     EDITOR_AND_SERVER_CPU, 1.1},
};

// Event pairs, one of each a turn (bench_events.cpp). A whole event's latency is what a
// designer waits for, the disk's share of it included (a snapshot's sync, a Save's
// journal), and both sides take their turns event by event, so that a wait for a core
// falls on either alike: wall time.
struct PairTarget {
  const char *what;
  const EventPair &pair;
  void (*letGo)();
  Measure measure;
  double limit;
};

const PairTarget PAIR_TARGETS[] = {
    {"first paint after Save: recovery / none", firstPaintAfterSave, let_saved_map_go, WALL_TIME,
     2.0},
};

// The drags on maps just made by New: no event may take longer than a frame.
const int DRAG_EVENTS = 35000;
const int DRAG_SIZES[] = {4096, 16384};
const int RECOVERED_SIZE = 16384;             // the drag whose level is then recovered
const double FRAME_SECONDS = 0.016;
// Recover of the largest drag's level: from the answer to the window, and the peak.
const double RECOVER_SECONDS_LIMIT = 1.0;
const double RECOVER_PEAK_LIMIT = 1.5;        // times the grids' bytes
const double RECOVER_TIMEOUT = 120;

const int RUNS = 3;                   // a target is met when all three runs meet it
const int REPETITIONS = 41;           // a side's turns in one run
const double REPETITION_SECONDS = 0.01;
const int BYTES_STEPS = 1000;
const double BYTES_PER_PAINT_LIMIT = 2048;
const double RECOVERY_BYTES_PER_PAINT_LIMIT = 64;  // one record of one cell is 37

// The console's own output stream, kept apart from standard output, which carries the
// editor's console lines into a file.
class DescriptorBuffer : public std::streambuf {
public:
  explicit DescriptorBuffer(int fd) : fd_(fd) {}

protected:
  std::streamsize xsputn(const char *s, std::streamsize n) override {
    std::streamsize done = 0;
    while (done < n) {
      ssize_t w = write(fd_, s + done, n - done);
      if (w <= 0) break;
      done += w;
    }
    return done;
  }
  int_type overflow(int_type c) override {
    char ch = traits_type::to_char_type(c);
    return c == traits_type::eof() || xsputn(&ch, 1) == 1 ? traits_type::not_eof(c)
                                                          : traits_type::eof();
  }

private:
  int fd_;
};

// Shows the figure of each benchmark: the median when repetitions are asked for, else
// the one run (failed runs are shown with their error).
class MedianReporter : public benchmark::ConsoleReporter {
public:
  // No colour codes: the table is read from files and pasted into documents.
  MedianReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run> &runs) override {
    std::vector<Run> shown;
    for (const Run &run : runs)
      if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") shown.push_back(run);
    ConsoleReporter::ReportRuns(shown);
  }
};

// The load averages over 1, 5 and 15 minutes, as uptime shows them.
std::string load_average() {
  double one = 0, five = 0, fifteen = 0;
  if (FILE *in = fopen("/proc/loadavg", "r")) {
    if (fscanf(in, "%lf %lf %lf", &one, &five, &fifteen) != 3) one = five = fifteen = 0;
    fclose(in);
  }
  char text[64];
  snprintf(text, sizeof text, "%.2f, %.2f, %.2f", one, five, fifteen);
  return text;
}

void print(std::ostream &out, const char *format, ...) __attribute__((format(printf, 2, 3)));
void print(std::ostream &out, const char *format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  out << line;
}

void print_side(std::ostream &out, const char *name, const SideFigures &f) {
  print(out, "    %-36s %10.2f %10.2f %10.2f\n", name, f.wall * 1e6, f.editorCpu * 1e6,
        f.serverCpu * 1e6);
}

// Prints the RUNS runs of one target, the sides' figures of the last and the headroom
// (the limit over the largest ratio); returns whether every run met the limit.
bool print_target(std::ostream &out, const char *what, const std::vector<RatioRun> &runs,
                  double limit, const char *measuredName, const char *baseName) {
  bool met = true;
  double largest = 0;
  for (size_t r = 0; r < runs.size(); r++) {
    const RatioRun &run = runs[r];
    met = met && run.ratio <= limit;
    largest = std::max(largest, run.ratio);
    print(out, "%-38s %3zu %7.3f %7.3f-%-7.3f %6.2f  %s\n", r == 0 ? what : "", r + 1, run.ratio,
          run.low, run.high, limit, run.ratio <= limit ? "met" : "MISSED");
  }
  print(out, "    headroom %.2f; %-22s %10s %10s %10s  (medians, us per iteration, run %zu)\n",
        limit / largest, "", "wall", "editor CPU", "X CPU", runs.size());
  print_side(out, measuredName, runs.back().measured);
  print_side(out, baseName, runs.back().base);
  return met;
}

// Runs every ratio target RUNS times and prints each run's ratio with its spread and the
// sides' figures; returns the number of targets missed in any run.
int judge_ratios(std::ostream &out) {
  print(out, "\nRatios: %d runs, each of %d turns a side of about %.0f ms, A, B, A, B, ...; load "
             "average %s\n",
        RUNS, REPETITIONS, REPETITION_SECONDS * 1e3, load_average().c_str());
  print(out, "%-38s %3s %7s %15s %6s  %s\n", "Target", "run", "ratio", "spread p10-p90", "limit",
        "result");
  int missed = 0;
  for (const Target &t : TARGETS) {
    std::vector<RatioRun> runs;
    for (int r = 0; r < RUNS; r++)
      runs.push_back(run_ratio(t.measured, t.base, t.measure, REPETITIONS, REPETITION_SECONDS));
    missed += !print_target(out, t.what, runs, t.limit, t.measured.name, t.base.name);
  }
  for (const PairTarget &t : PAIR_TARGETS) {
    std::vector<RatioRun> runs;
    for (int r = 0; r < RUNS; r++) runs.push_back(run_event_pair(t.pair, t.measure, REPETITIONS));
    t.letGo();
    missed += !print_target(out, t.what, runs, t.limit, t.pair.firstName, t.pair.secondName);
  }
  print(out, "Load average after the ratios: %s\n", load_average().c_str());
  return missed;
}

// The drags on new maps, the largest one's level then recovered; returns the number of
// targets missed.
int judge_events(std::ostream &out) {
  print(out, "\nEvents of a %d-event drag on a map just made by New, the recovery file kept; "
             "load average %s. Each event's own time: its wall time less the time the editor "
             "and its X server waited for a core (ms; at most %.0f ms each):\n",
        DRAG_EVENTS, load_average().c_str(), FRAME_SECONDS * 1e3);
  int missed = 0;
  for (int size : DRAG_SIZES) {
    EventTimes t = drag_on_new_map(size, DRAG_EVENTS,
                                   size == RECOVERED_SIZE ? keep_level_to_recover : nullptr);
    const size_t worst = t.worst();
    const std::vector<size_t> slow = t.events_over(FRAME_SECONDS);
    const bool met = slow.empty();
    size_t wallWorst = 0;
    for (size_t k = 1; k < t.wall.size(); k++)
      if (t.wall[k] > t.wall[wallWorst]) wallWorst = k;
    print(out, "    %5dx%-5d worst %8.3f (event %zu)  median %.3f  p99 %.3f  p99.9 %.3f  over "
               "%.0f ms: %zu  %s; worst wall time %.3f (event %zu, %.3f of it waiting for a core)\n",
          size, size, t.own(worst) * 1e3, worst, t.quantile(0.5) * 1e3, t.quantile(0.99) * 1e3,
          t.quantile(0.999) * 1e3, FRAME_SECONDS * 1e3, slow.size(), met ? "met" : "MISSED",
          t.wall[wallWorst] * 1e3, wallWorst, t.waitedForCore[wallWorst] * 1e3);
    for (size_t k = 0; k < slow.size() && k < 8; k++)
      print(out, "        event %zu: %.3f ms (wall %.3f)\n", slow[k], t.own(slow[k]) * 1e3,
            t.wall[slow[k]] * 1e3);
    missed += !met;
  }
  const RecoverFigures f = recover_kept_level(RECOVER_TIMEOUT);
  const bool fast = f.toWindow <= RECOVER_SECONDS_LIMIT;
  const bool small = f.peakBytes <= RECOVER_PEAK_LIMIT * f.gridBytes;
  print(out, "Recover of that %dx%d level in the real editor: %.3f s from its start to the "
             "question; %.3f s from the answer to the window (at most %.1f: %s); peak resident "
             "%.0f MiB, %.3f x the grids' %.0f MiB (at most %.2f: %s)\n",
        RECOVERED_SIZE, RECOVERED_SIZE, f.toQuestion, f.toWindow,
        RECOVER_SECONDS_LIMIT, fast ? "met" : "MISSED", f.peakBytes / (1 << 20),
        f.peakBytes / f.gridBytes, f.gridBytes / (1 << 20), RECOVER_PEAK_LIMIT,
        small ? "met" : "MISSED");
  return missed + !fast + !small;
}

int judge_bytes(std::ostream &out) {
  const double paint = bytes_per_step(paint128, BYTES_STEPS);
  const double whole = bytes_per_step(paintWhole128, BYTES_STEPS);
  print(out, "\nBytes sent to the X server per 1x1 paint event (%d events): %.0f (at most %.0f: "
             "%s); with both views redrawn whole: %.0f\n",
        BYTES_STEPS, paint, BYTES_PER_PAINT_LIMIT, paint <= BYTES_PER_PAINT_LIMIT ? "met" : "MISSED",
        whole);
  const double recovery = recovery_bytes_per_paint(BYTES_STEPS);
  print(out, "Bytes a 1x1 paint event on 4096x4096 adds to the recovery file (%d events): %.1f "
             "(at most %.0f: %s)\n",
        BYTES_STEPS, recovery, RECOVERY_BYTES_PER_PAINT_LIMIT,
        recovery <= RECOVERY_BYTES_PER_PAINT_LIMIT ? "met" : "MISSED");
  return (paint <= BYTES_PER_PAINT_LIMIT ? 0 : 1) + (recovery <= RECOVERY_BYTES_PER_PAINT_LIMIT ? 0 : 1);
}

// The cores named by BENCH_CPUS ("3,7"), else the last two this process may run on.
std::vector<int> bench_cpus() {
  std::vector<int> cpus;
  if (const char *given = getenv("BENCH_CPUS")) {
    for (const char *p = given; *p;) {
      char *end;
      long cpu = strtol(p, &end, 10);
      if (end == p) break;
      cpus.push_back(static_cast<int>(cpu));
      p = *end == ',' ? end + 1 : end;
    }
    return cpus;
  }
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return cpus;
  for (int cpu = CPU_SETSIZE - 1; cpu >= 0 && cpus.size() < 2; cpu--)
    if (CPU_ISSET(cpu, &allowed)) cpus.insert(cpus.begin(), cpu);
  return cpus;
}

bool pin(pid_t pid, int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  return sched_setaffinity(pid, sizeof set, &set) == 0;
}

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::string folder = make_bench_folder();
  // The editor's own state (where recovery files may go) kept in the bench's folder.
  setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);
  DescriptorBuffer consoleBuffer(divert_console());
  // The editor's console as the editor keeps it: written once a turn of the event loop.
  buffer_console();
  std::ostream console(&consoleBuffer);
  console << "Bench data and the editor's console lines: " << folder << "\n";
  // The bench on the first core, its X server (which inherits it) on the second.
  std::vector<int> cpus = bench_cpus();
  if (cpus.empty() || !pin(0, cpus.front())) fail_bench("cannot pin the bench to a core");
  if (!start_xvfb()) fail_bench("no X server");
  if (!pin(xvfb_pid(), cpus.back())) fail_bench("cannot pin the X server to a core");
  count_server_cpu(xvfb_pid());
  print(console, "Bench on CPU %d, its X server on CPU %d; load average %s\n", cpus.front(),
        cpus.back(), load_average().c_str());

  load_scenery();
  if (tileCatalogue.lastEntry != BENCH_SECTIONS - 1) fail_bench("Scenery.txt did not load");
  load_sprite_sheet();
  if (!sprite_sheet_image().pixels) fail_bench("gfx.png did not load");
  Fl_Double_Window *window = make_main_window();
  window->end();
  if (!editorMap || !previewMap) fail_bench("the main window has no map views");
  window->show();
  // Until its first expose the toolkit's flush skips the window, and drawing into an
  // unmapped window costs nothing: either would make every figure a lie.
  window->wait_for_expose();
  Fl::flush();

  register_level_benchmarks();
  register_view_benchmarks();
  register_pointer_benchmarks();
  MedianReporter reporter;
  reporter.SetOutputStream(&console);
  reporter.SetErrorStream(&console);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  int missed = judge_ratios(console);
  missed += judge_bytes(console);
  missed += judge_events(console);
  return missed ? 1 : 0;
}
