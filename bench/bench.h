// The editor's benchmarks, registered by subsystem, and the settings every one of them
// shares. Times are wall-clock: the X server's share of a redraw is part of its cost.
#ifndef TARNBY_BENCH_BENCH_H
#define TARNBY_BENCH_BENCH_H

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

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

// Two events that a ratio target sets side by side, one of each a turn, each made what
// it is by its setup (untimed) just before it. `prepare` makes the state they need once
// a run of turns.
struct EventPair {
  const char *firstName, *secondName;
  void (*prepare)();
  void (*setupFirst)();
  void (*first)();
  void (*setupSecond)();
  void (*second)();
};
// The first paint after File > Save on a 4096 x 4096 map with the recovery file kept,
// against the same without it (bench_events.cpp); let_saved_map_go ends what its
// preparation started.
extern const EventPair firstPaintAfterSave;
void let_saved_map_go();

// The pointer over the editor view with button 1 held (every motion then paints) or not;
// one motion first shows that the events arrive and paint only with the button held.
void put_pointer_on_view(bool held);
// Button 1 pressed (a paint) or released where the pointer is, taken as pointer_event
// takes a motion.
void pointer_button_event(bool held);
// One pointer motion to the next view cell taken by the toolkit's own loop, and the turn
// after it: the event whole, the recovery file's work for it and its drawing included.
void pointer_event();
// The paths of the recovery files that the store keeps for the working folder, where
// the bench's editor keeps its own.
std::vector<std::string> recovery_files_here();
// The path of this editor's recovery file, the only one there; empty while it has none.
std::string own_recovery_file();

// Each event of a drag, in seconds: its wall time, and of that the time the editor and
// its X server waited, ready to run, for a core (on a machine shared with other work;
// the event's own waits, for the disk or for each other, are not in it).
struct EventTimes {
  std::vector<double> wall, waitedForCore;
  // The wall time less the waits for a core: what the event costs on a free machine.
  double own(size_t k) const { return wall[k] - waitedForCore[k]; }
  size_t worst() const;         // the event whose own time is largest
  double quantile(double q) const;  // of the own times
  // The events whose own time is over `limit`, by their place in the drag (0: the press).
  std::vector<size_t> events_over(double limit) const;
};
// A drag of `events` paint events through the pointer (the press, then motions), each
// sent once the last was taken and drawn, on a `size` x `size` map just made as New
// makes it, with the recovery file kept from its first paint on. `beforeStopping`, when
// given, runs after the last event, while the map and the recovery file are still
// there. The map is let go after it.
EventTimes drag_on_new_map(int size, int events, void (*beforeStopping)());

// Recover at start (bench_recover.cpp). keep_level_to_recover, run while a drag's map
// and recovery file are there, copies the file as an editor that ended would leave it and
// draws the view that the recovered level must show; recover_kept_level then starts the
// editor in that folder, answers its question with Enter and waits until its window shows
// that view, within `timeout` seconds.
struct RecoverFigures {
  double toQuestion;            // from the editor's start to its question
  double toWindow;              // from the answer to the window showing the level
  double peakBytes;             // the editor's peak resident size (VmHWM)
  double gridBytes;             // the recovered map's two grids
};
void keep_level_to_recover();
RecoverFigures recover_kept_level(double timeout);

// The figures the targets set side by side.
extern const Work viewRedraw, viewFloor, preview180x190, preview4096, sheetDecode, sheetReload;
extern const Work paint128, paint4096, paintWhole128;
extern const Work saveLevel, saveFloor, undoTenGroups, undoOneGroup, remapLevel, saveLevel4096;
extern const Work pointerPaint128, pointerPaint4096, bareMotion, pointerPaintRecovery128;
// Bytes a 1 x 1 paint event on a 4096 x 4096 map adds to the recovery file, over `steps`.
double recovery_bytes_per_paint(int steps);

#endif
