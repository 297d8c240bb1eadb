// The bench program: writes its own demo data, starts a private X server, builds the
// editor's main window as the editor does, runs every benchmark, and then judges the
// targets, each a ratio of two figures of this same run (absolute times drift between
// machines and loads; ratios do not). Exits 1 when a target is missed.
#include <FL/Fl.H>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "app/app.h"
#include "bench/bench.h"
#include "bench/fixture.h"
#include "catalogue/catalogue.h"
#include "tests/gui/xvfb.h"
#include "views/views.h"

benchmark::internal::Benchmark *add_benchmark(const char *name,
                                              void (*fn)(benchmark::State &)) {
  return benchmark::RegisterBenchmark(name, fn)->UseRealTime()->Unit(benchmark::kMicrosecond);
}

namespace {

struct Target {
  const char *what;
  const char *measured;         // benchmark names
  const char *base;
  double limit;                 // measured / base may be at most this
};

const Target TARGETS[] = {
    {"view redraw / fl_draw_image floor", "view_redraw/480x272",
     "view_floor_fl_draw_image/480x272", 1.5},
    {"preview 4096x4096 / preview 180x190", "preview_redraw/4096x4096", "preview_redraw/180x190",
     1.2},
    {"paint 4096x4096 / paint 128x128", "paint_event_drag/4096x4096", "paint_event_drag/128x128",
     1.2},
    {"paint 4096x4096 / view redraw", "paint_event_drag/4096x4096", "view_redraw/480x272", 2.0},
    {"save / fwrite+rename floor", "save_level/1024x1024", "save_floor_fwrite_rename/1024x1024",
     2.0},
    {"undo 100000 / undo 10000", "undo_edits/100000_records", "undo_edits/10000_records", 12.0},
};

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

// Shows and keeps the figure each target is judged by: the median when repetitions are
// asked for, else the one run (failed runs are shown with their error, and not kept).
// Times are kept in seconds per iteration.
class KeepingReporter : public benchmark::ConsoleReporter {
public:
  // No colour codes: the table is read from files and pasted into documents.
  KeepingReporter() : ConsoleReporter(OO_Tabular) {}
  std::map<std::string, double> seconds;

  void ReportRuns(const std::vector<Run> &runs) override {
    std::vector<Run> shown;
    for (const Run &run : runs)
      if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") shown.push_back(run);
    ConsoleReporter::ReportRuns(shown);
    for (const Run &run : shown)
      if (!run.error_occurred)
        seconds[run.run_name.function_name] =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
  }
};

// Prints the targets as a table; returns the number missed (a target whose figures were
// not both measured, as under a filter, is shown but not counted).
int judge_targets(const std::map<std::string, double> &seconds, std::ostream &out) {
  int missed = 0;
  char line[256];
  snprintf(line, sizeof line, "\n%-38s %12s %12s %7s %6s  %s\n", "Target", "measured us", "base us",
           "ratio", "limit", "result");
  out << line;
  for (const Target &t : TARGETS) {
    auto m = seconds.find(t.measured), b = seconds.find(t.base);
    if (m == seconds.end() || b == seconds.end()) {
      snprintf(line, sizeof line, "%-38s %12s %12s %7s %6.1f  not run\n", t.what, "-", "-", "-",
               t.limit);
    } else {
      double ratio = m->second / b->second;
      bool met = ratio <= t.limit;
      missed += !met;
      snprintf(line, sizeof line, "%-38s %12.2f %12.2f %7.3f %6.1f  %s\n", t.what, m->second * 1e6,
               b->second * 1e6, ratio, t.limit, met ? "met" : "MISSED");
    }
    out << line;
  }
  return missed;
}

int fail(const char *message) {
  fprintf(stderr, "bench: %s\n", message);
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::string folder = make_bench_folder();
  DescriptorBuffer consoleBuffer(divert_console());
  std::ostream console(&consoleBuffer);
  console << "Bench data and the editor's console lines: " << folder << "\n";
  if (!start_xvfb()) return fail("no X server");

  load_scenery();
  if (tileCatalogue.lastEntry != BENCH_SECTIONS - 1) return fail("Scenery.txt did not load");
  load_sprite_sheet();
  if (!sprite_sheet_image().pixels) return fail("gfx.png did not load");
  Fl_Double_Window *window = make_main_window();
  window->end();
  if (!editorMap || !previewMap) return fail("the main window has no map views");
  window->show();
  // Until its first expose the toolkit's flush skips the window, and drawing into an
  // unmapped window costs nothing: either would make every figure a lie.
  window->wait_for_expose();
  Fl::flush();

  register_level_benchmarks();
  register_view_benchmarks();
  KeepingReporter reporter;
  reporter.SetOutputStream(&console);
  reporter.SetErrorStream(&console);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return judge_targets(reporter.seconds, console) ? 1 : 0;
}
