// Paint events as the X server delivers them: the pointer moved through the server's
// XTEST extension, as a hand or xdotool moves it, the event taken by the toolkit's own
// loop, and each step ended with XSync. With button 1 held every motion paints a 1 x 1
// tile; with no button held it is the bare motion that every program pays for a moving
// pointer, the floor of both the X server's and the editor's work for a paint event.
#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/extensions/XTest.h>
#include <sys/stat.h>

#include <cstring>

#include "bench/bench.h"
#include "app/app.h"
#include "bench/fixture.h"
#include "level/level.h"
#include "files/folder.h"
#include "level/recovery_store.h"
#include "views/views.h"

static int viewRootX, viewRootY;    // the editor view's top-left pixel on the screen
static bool buttonHeld;
static long motions;

// Moves the pointer to the centre of the next view cell, walking them row by row, so
// that every motion lands on another cell.
static void move_to_next_cell() {
  const int column = static_cast<int>(motions % SCREEN_COLUMNS);
  const int row = static_cast<int>(motions / SCREEN_COLUMNS % SCREEN_ROWS);
  motions++;
  XTestFakeMotionEvent(fl_display, -1, viewRootX + 8 + CELL_PIXELS * column,
                       viewRootY + 8 + CELL_PIXELS * row, CurrentTime);
}

// The server has handled everything sent so far, and the toolkit every event that
// caused and drawn what they damaged.
static void take_events() {
  XSync(fl_display, False);
  Fl::check();
  XSync(fl_display, False);
}

static void motion_step() {
  move_to_next_cell();
  take_events();
}

static void hold_button(bool held) {
  if (held == buttonHeld) return;
  XTestFakeButtonEvent(fl_display, 1, held, CurrentTime);
  buttonHeld = held;
  take_events();
}

void put_pointer_on_view(bool held) {
  selectedEntry = PAINT_ENTRY;
  empty_console();
  Window child;
  XTranslateCoordinates(fl_display, fl_xid(editorMap->window()),
                        RootWindow(fl_display, fl_screen), editorMap->x(), editorMap->y(),
                        &viewRootX, &viewRootY, &child);
  move_to_next_cell();
  hold_button(held);
  const size_t records = undoStack.size();
  motion_step();
  if ((undoStack.size() > records) != held)
    fail_bench(held ? "a motion with the button held did not paint" : "a bare motion painted");
}

// The toolkit runs its checks (the recovery file's turn) and draws at the start of its
// next wait, so one more check takes an event to its end.
static void finish_turn() {
  Fl::check();
  XSync(fl_display, False);
}

void pointer_button_event(bool held) {
  hold_button(held);
  finish_turn();
}

void pointer_event() {
  motion_step();
  finish_turn();
}

// The map of `W` x `H`, the pointer over the view, button 1 held or not.
template <int W, int H, bool HELD>
static void use_pointer() {
  use_painted_map(W, H);
  put_pointer_on_view(HELD);
}

// The same with or without the recovery file kept: each side starts or stops it, so
// that the two can take turns. The turn after a paint writes it to the file; the turn
// after the first paint writes the whole map, which the preparation pays for, so that
// every step appends one paint's cells as the editor does while it is being edited.
template <int W, int H, bool HELD, bool RECOVERY>
static void use_pointer_with_recovery() {
  if (RECOVERY)
    start_recovery();
  else
    stop_recovery();
  use_pointer<W, H, HELD>();
  Fl::check();
}

const Work pointerPaint128 = {"pointer_paint_event/128x128",
                              use_pointer_with_recovery<128, 128, true, false>, motion_step};
const Work pointerPaint4096 = {"pointer_paint_event/4096x4096",
                               use_pointer_with_recovery<4096, 4096, true, false>, motion_step};
const Work bareMotion = {"pointer_motion_bare/128x128",
                         use_pointer_with_recovery<128, 128, false, false>, motion_step};
const Work pointerPaintRecovery128 = {"pointer_paint_event_recovery/128x128",
                                      use_pointer_with_recovery<128, 128, true, true>,
                                      motion_step};

std::vector<std::string> recovery_files_here() {
  std::vector<std::string> found;
  RecoveryStore store;
  if (!open_recovery_store(store, false)) return found;
  for (const std::string &name : names_with_prefix(store.folder, RECOVERY_FILE_PREFIX))
    found.push_back(store.where + "/" + name);
  close_recovery_store(store);
  return found;
}

std::string own_recovery_file() {
  std::vector<std::string> found = recovery_files_here();
  return found.size() == 1 ? found.front() : "";
}

// The size of this editor's recovery file; -1 when there is none.
static long long recovery_file_size() {
  struct stat st;
  std::string path = own_recovery_file();
  return !path.empty() && stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

double recovery_bytes_per_paint(int steps) {
  start_recovery();
  use_pointer<4096, 4096, true>();
  // A new map of that size, as New makes it: its snapshot is a few bytes too.
  forget_painted_map();
  if (!create_level(4096, 4096)) fail_bench("no 4096 x 4096 map");
  clear_history();
  motion_step();
  Fl::check();
  const long long before = recovery_file_size();
  for (int k = 0; k < steps; k++) motion_step();
  Fl::check();
  const long long after = recovery_file_size();
  stop_recovery();
  if (before < 0 || after < before) fail_bench("the recovery file was not kept while painting");
  return static_cast<double>(after - before) / steps;
}

void register_pointer_benchmarks() {
  int event, error, major, minor;
  if (!XTestQueryExtension(fl_display, &event, &error, &major, &minor))
    fail_bench("the X server has no XTEST extension to move the pointer with");
  for (const Work *work : {&pointerPaint128, &pointerPaintRecovery128, &pointerPaint4096, &bareMotion})
    add_benchmark(*work);
}
