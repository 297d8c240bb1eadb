// Paint events as the X server delivers them: the pointer moved through the server's
// XTEST extension, as a hand or xdotool moves it, the event taken by the toolkit's own
// loop, and each step ended with XSync. With button 1 held every motion paints a 1 x 1
// tile; with no button held it is the bare motion that every program pays for a moving
// pointer, the floor of both the X server's and the editor's work for a paint event.
#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/extensions/XTest.h>

#include "bench/bench.h"
#include "bench/fixture.h"
#include "level/level.h"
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

// The map of `W` x `H`, the pointer over the view, button 1 held or not; one motion
// first shows that the events arrive and paint only with the button held.
template <int W, int H, bool HELD>
static void use_pointer() {
  use_painted_map(W, H);
  selectedEntry = PAINT_ENTRY;
  empty_console();
  Window child;
  XTranslateCoordinates(fl_display, fl_xid(editorMap->window()),
                        RootWindow(fl_display, fl_screen), editorMap->x(), editorMap->y(),
                        &viewRootX, &viewRootY, &child);
  move_to_next_cell();
  hold_button(HELD);
  const size_t records = undoStack.size();
  motion_step();
  if ((undoStack.size() > records) != HELD)
    fail_bench(HELD ? "a motion with the button held did not paint" : "a bare motion painted");
}

const Work pointerPaint128 = {"pointer_paint_event/128x128", use_pointer<128, 128, true>,
                              motion_step};
const Work pointerPaint4096 = {"pointer_paint_event/4096x4096", use_pointer<4096, 4096, true>,
                               motion_step};
const Work bareMotion = {"pointer_motion_bare/128x128", use_pointer<128, 128, false>,
                         motion_step};

void register_pointer_benchmarks() {
  int event, error, major, minor;
  if (!XTestQueryExtension(fl_display, &event, &error, &major, &minor))
    fail_bench("the X server has no XTEST extension to move the pointer with");
  for (const Work *work : {&pointerPaint128, &pointerPaint4096, &bareMotion}) add_benchmark(*work);
}
