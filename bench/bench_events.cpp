// Whole events as a designer feels them, with the recovery file kept as the editor keeps
// it: every motion of a long drag on a map just made by New, each timed from the motion
// sent to the end of the turn that took it (the recovery file's work and the flush
// included); and the first paint after a Save beside the paint after it.
#include <FL/Fl.H>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "app/app.h"
#include "bench/bench.h"
#include "bench/fixture.h"
#include "bench/ratios.h"
#include "level/level.h"
#include "testkit/xvfb.h"

// A map of `size` x `size` made as New makes it once its size is answered.
static void new_map(int size) {
  forget_painted_map();
  if (!start_new_level(size, size)) fail_bench("no map of that size for the drag");
  Fl::check();
}

// The grids go: the next use of a painted map lays its own.
static void let_map_go() {
  if (!create_level(0, 0)) fail_bench("a map made for the events could not be let go");
}

EventTimes drag_on_new_map(int size, int events, void (*beforeStopping)()) {
  start_recovery();
  new_map(size);
  put_pointer_on_view(false);
  EventTimes times;
  times.wall.reserve(events);
  times.waitedForCore.reserve(events);
  const size_t records = undoStack.size();
  for (int k = 0; k < events; k++) {
    const Scheduled editor = scheduled(0), server = scheduled(xvfb_pid());
    const double start = wall_seconds();
    if (k == 0)
      pointer_button_event(true);
    else
      pointer_event();
    times.wall.push_back(wall_seconds() - start);
    times.waitedForCore.push_back(scheduled(0).waited - editor.waited +
                                  scheduled(xvfb_pid()).waited - server.waited);
  }
  if (undoStack.size() != records + events) fail_bench("a motion of the drag did not paint");
  if (beforeStopping) beforeStopping();
  put_pointer_on_view(false);
  stop_recovery();
  let_map_go();
  return times;
}

size_t EventTimes::worst() const {
  size_t worst = 0;
  for (size_t k = 1; k < wall.size(); k++)
    if (own(k) > own(worst)) worst = k;
  return worst;
}

double EventTimes::quantile(double q) const {
  std::vector<double> sorted;
  for (size_t k = 0; k < wall.size(); k++) sorted.push_back(own(k));
  std::sort(sorted.begin(), sorted.end());
  return sorted[static_cast<size_t>(q * (sorted.size() - 1) + 0.5)];
}

std::vector<size_t> EventTimes::events_over(double limit) const {
  std::vector<size_t> found;
  for (size_t k = 0; k < wall.size(); k++)
    if (own(k) > limit) found.push_back(k);
  return found;
}

// ---- The first paint after a Save ----

static const int SAVE_MAP_SIZE = 4096;

// A map made by New, a path to save it under, and the pointer held over the view.
static void use_saved_map() {
  new_map(SAVE_MAP_SIZE);
  // A name no file has: the first Save asks nothing, as the later ones do not.
  strcpy(levelPath, "after-save.txt");
  unlink(levelPath);
  levelFile = LevelFileFacts{};
  put_pointer_on_view(true);
}

// File > Save as the menu runs it, then the turn of the event loop that ends it.
static void save_now() {
  save_command(nullptr, nullptr);
  Fl::check();
  if (changeCount != 0) fail_bench("the Save did not mark the level saved");
}

// A Save of a level whose recovery file is kept: the file made by a paint before it.
static void save_kept() {
  start_recovery();
  pointer_event();
  save_now();
}

// A Save with no recovery file kept.
static void save_unkept() {
  stop_recovery();
  save_now();
}

// The Save's own disturbance (16 MiB written, the caches the paint uses cold) falls on
// both sides alike: against a later paint, the first paint after a Save reads 2.1-2.4
// with no recovery file kept at all.
const EventPair firstPaintAfterSave = {"first_paint_after_save_kept/4096x4096",
                                       "first_paint_after_save_unkept/4096x4096",
                                       use_saved_map, save_kept, pointer_event, save_unkept,
                                       pointer_event};

void let_saved_map_go() {
  put_pointer_on_view(false);
  stop_recovery();
  levelPath[0] = '\0';
  let_map_go();
}
