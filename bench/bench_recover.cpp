// Recover at start, as a designer meets it after a crash: the real editor started in the
// bench's folder finds the recovery file that a large drag left, asks, and is answered
// with Enter through the X server's XTEST; the time from that key to the moment its
// window shows the recovered view (read back from the screen, pixel for pixel), and the
// editor's peak resident size, set beside the grids of the map it recovered.
#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "bench/bench.h"
#include "bench/fixture.h"
#include "bench/ratios.h"
#include "files/regular_file.h"
#include "files/replace_file.h"
#include "level/recovery_file.h"
#include "testkit/xvfb.h"
#include "views/compose.h"
#include "views/views.h"

static const char KEPT_NAME[] = "kept-for-the-bench";
static const size_t LARGEST_KEPT_FILE = static_cast<size_t>(1) << 30;

static std::vector<unsigned char> recoveredView(VIEW_WIDTH * VIEW_HEIGHT * 3);
static double keptGridBytes;

static void pause_briefly() {
  timespec t = {0, 2000000};
  nanosleep(&t, nullptr);
}

void keep_level_to_recover() {
  const std::string own = own_recovery_file();
  std::string bytes;
  if (own.empty() || !read_regular_file(own.c_str(), LARGEST_KEPT_FILE, bytes))
    fail_bench("no recovery file to keep for Recover");
  const std::string kept =
      own.substr(0, own.rfind('/') + 1) + RECOVERY_FILE_PREFIX + KEPT_NAME;
  int fd = open(kept.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  bool written = fd >= 0 && write_all(fd, bytes.data(), bytes.size());
  if (fd < 0 || close(fd) != 0 || !written) fail_bench("the recovery file could not be kept");
  compose_view(sprite_sheet_image(), levelMap, recoveredView.data());
  keptGridBytes = 2.0 * levelMap.width * levelMap.height * sizeof(int);
}

// The root's mapped children: without a window manager, every top-level window.
static std::vector<Window> top_windows() {
  std::vector<Window> found;
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(fl_display, RootWindow(fl_display, fl_screen), &root, &parent, &children,
                 &count)) {
    for (unsigned i = 0; i < count; i++) {
      XWindowAttributes a;
      if (XGetWindowAttributes(fl_display, children[i], &a) && a.map_state == IsViewable)
        found.push_back(children[i]);
    }
  }
  if (children) XFree(children);
  return found;
}

static std::string title_of(Window w) {
  char *name = nullptr;
  std::string title;
  if (XFetchName(fl_display, w, &name) && name) title = name;
  if (name) XFree(name);
  return title;
}

// Waits until a window not in `known` is mapped that has the main window's title, or
// (a dialog) that has not and is no tooltip; 0 when none is by `deadline`.
static Window wait_for_window(const std::vector<Window> &known, bool editorTitle,
                              double deadline) {
  const std::string title = mainWindow->label() ? mainWindow->label() : "";
  while (wall_seconds() < deadline) {
    for (Window w : top_windows()) {
      bool old = false;
      for (Window k : known) old = old || k == w;
      XWindowAttributes a;
      if (old || !XGetWindowAttributes(fl_display, w, &a)) continue;
      if (editorTitle ? title_of(w) == title : title_of(w) != title && a.height >= 60) return w;
    }
    pause_briefly();
  }
  return 0;
}

// Whether the editor view in `window` shows recoveredView, pixel for pixel.
static bool shows_recovered_view(Window window) {
  XImage *image = XGetImage(fl_display, window, editorMap->x(), editorMap->y(), VIEW_WIDTH,
                            VIEW_HEIGHT, AllPlanes, ZPixmap);
  if (!image) return false;
  bool same = image->red_mask == 0xff0000 && image->green_mask == 0xff00 &&
              image->blue_mask == 0xff;
  for (int y = 0; y < VIEW_HEIGHT && same; y++)
    for (int x = 0; x < VIEW_WIDTH && same; x++) {
      const unsigned long p = XGetPixel(image, x, y);
      const unsigned char *want = &recoveredView[(static_cast<size_t>(y) * VIEW_WIDTH + x) * 3];
      same = (p >> 16 & 0xff) == want[0] && (p >> 8 & 0xff) == want[1] && (p & 0xff) == want[2];
    }
  XDestroyImage(image);
  return same;
}

static void press_return_over(Window dialog) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(fl_display, dialog, &a)) fail_bench("the question went away");
  // Keyboard focus follows the pointer on a server without a window manager.
  XTestFakeMotionEvent(fl_display, -1, a.x + a.width / 2, a.y + a.height / 2, CurrentTime);
  const KeyCode key = XKeysymToKeycode(fl_display, XK_Return);
  XTestFakeKeyEvent(fl_display, key, True, CurrentTime);
  XTestFakeKeyEvent(fl_display, key, False, CurrentTime);
  XSync(fl_display, False);
}

// Waits, up to `deadline`, until `pid` has run no more for a while: what the answer
// set going is done.
static void wait_until_idle(pid_t pid, double deadline) {
  double ran = run_seconds(pid);
  double quietSince = wall_seconds();
  while (wall_seconds() < deadline && wall_seconds() - quietSince < 0.3) {
    pause_briefly();
    double more = run_seconds(pid);
    if (more != ran) quietSince = wall_seconds();
    ran = more;
  }
}

RecoverFigures recover_kept_level(double timeout) {
  const std::vector<Window> known = top_windows();
  int console = open("recover-console.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const double started = wall_seconds();
  pid_t editor = start_child({TARNBY_EDITOR}, "", console, SIGKILL);
  if (console >= 0) close(console);
  if (editor < 0) fail_bench("the editor did not start");
  Window window = wait_for_window(known, true, started + timeout);
  std::vector<Window> withEditor = known;
  withEditor.push_back(window);
  Window question = window ? wait_for_window(withEditor, false, started + timeout) : 0;
  if (!question) fail_bench("the editor asked nothing about the kept recovery file");
  RecoverFigures f;
  f.toQuestion = wall_seconds() - started;
  const double answered = wall_seconds();
  press_return_over(question);
  while (!shows_recovered_view(window)) {
    if (wall_seconds() > answered + timeout) fail_bench("the recovered level did not show");
    pause_briefly();
  }
  f.toWindow = wall_seconds() - answered;
  wait_until_idle(editor, answered + timeout);
  f.peakBytes = status_bytes(editor, "VmHWM");
  f.gridBytes = keptGridBytes;
  kill(editor, SIGKILL);
  waitpid(editor, nullptr, 0);
  for (const std::string &path : recovery_files_here()) unlink(path.c_str());
  return f;
}
