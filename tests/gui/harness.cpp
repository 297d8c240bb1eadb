// The out-of-process GUI driver: the editor's process and pipe, Xlib for finding,
// measuring, reading and closing windows, xdotool for the pointer and the keyboard
// (it sends real input through XTest, which the toolkit treats as a user's).
#include "tests/gui/harness.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "files/png_write.h"

namespace fs = std::filesystem;

const char *const EDITOR_TITLE = "Tarnby Level Editor by Wexmoor";

static Display *display;        // this process's connection to its Xvfb

// Windows come and go while a test looks at them (a dialog destroyed between listing
// the screen's windows and asking one for its size): such a request fails, and must not
// end the test process as Xlib's default handler would.
static int ignore_x_error(Display *, XErrorEvent *) { return 0; }

static Display *x_display() {
  if (!display && start_xvfb()) {
    display = XOpenDisplay(nullptr);
    XSetErrorHandler(ignore_x_error);
  }
  if (!display) fprintf(stderr, "harness: cannot open the X display\n");
  return display;
}

// The connection to a killed server: closing it would talk to the dead server, so it is
// kept as it is, where the leak checker sees it is still held (not static, so that no
// store to it is left out).
Display *lostDisplay;

// The runs of this process whose main window was found, until they are destroyed or
// their server is killed.
static std::set<const EditorRun *> windowedRuns;

void kill_x_server() {
  kill_xvfb();
  windowedRuns.clear();
  lostDisplay = display;
  display = nullptr;
}

static std::string env_path(const char *name) {
  const char *value = getenv(name);
  if (!value) fprintf(stderr, "harness: %s is not set (run the test through ctest)\n", name);
  return value ? value : "";
}

// --- Folders and files ---------------------------------------------------------------

const std::string &scratch_folder(EditorRun &run) {
  if (run.scratch.empty()) run.scratch = make_test_folder();
  return run.scratch;
}

bool write_text_file(const std::string &folder, const std::string &name,
                     const std::string &text) {
  std::string path = folder + "/" + name;
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) {
    perror(path.c_str());
    return false;
  }
  bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
  return fclose(f) == 0 && ok;
}

bool copy_demo_file(const std::string &folder, const std::string &name) {
  std::string from = env_path("TARNBY_BUILD_DIR") + "/demo/" + name;
  std::error_code error;
  fs::copy_file(from, folder + "/" + name, fs::copy_options::overwrite_existing, error);
  if (error) fprintf(stderr, "harness: cannot copy %s: %s\n", from.c_str(), error.message().c_str());
  return !error;
}

std::string source_path(const std::string &relative) {
  return env_path("TARNBY_SOURCE_DIR") + "/" + relative;
}

// --- The editor process --------------------------------------------------------------

EditorRun::~EditorRun() {
  windowedRuns.erase(this);
  if (pid > 0 && status < 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  if (outputFd >= 0) close(outputFd);
  std::error_code ignored;
  if (!scratch.empty()) fs::remove_all(scratch, ignored);
}

bool launch_program(EditorRun &run, const std::string &program, const std::string &folder,
                    const std::vector<std::string> &args) {
  if (folder.empty() || !x_display()) return false;
  if (access(program.c_str(), X_OK) != 0) {
    fprintf(stderr, "harness: %s is not built\n", program.c_str());
    return false;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    perror("harness: pipe");
    return false;
  }
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  // SIGKILL: a crashed test leaves no editor behind.
  pid_t pid = start_child(argv, folder, fds[1], SIGKILL);
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return false;
  }
  run.pid = pid;
  run.outputFd = fds[0];
  run.folder = folder;
  return true;
}

bool launch_editor(EditorRun &run, const std::string &folder,
                   const std::vector<std::string> &args) {
  return launch_program(run, env_path("TARNBY_BUILD_DIR") + "/app/tarnby-ed", folder, args);
}

std::vector<std::string> strace_options(const std::string &calls) {
  const char *asan = getenv("ASAN_OPTIONS");
  return {"-qq", "-f", "-y", "-e", "signal=none", "-e", calls,
          "-E", std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0"};
}

bool launch_editor_traced(EditorRun &run, const std::string &folder, const std::string &calls,
                          const std::string &trace) {
  std::vector<std::string> args = strace_options(calls);
  args.insert(args.end(), {"-o", trace, env_path("TARNBY_BUILD_DIR") + "/app/tarnby-ed"});
  return launch_program(run, "/usr/bin/strace", folder, args);
}

// Reads what the pipe holds after waiting up to `timeoutMs` for it; false at end of file.
static bool read_output(EditorRun &run, int timeoutMs) {
  if (run.outputFd < 0) return false;
  pollfd p = {run.outputFd, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return true;
  char buffer[4096];
  ssize_t n = read(run.outputFd, buffer, sizeof buffer);
  if (n > 0) {
    run.output.append(buffer, n);
    return true;
  }
  close(run.outputFd);
  run.outputFd = -1;
  return false;
}

using Clock = std::chrono::steady_clock;

static int ms_left(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

bool wait_for_output(EditorRun &run, const std::string &text, size_t from, int timeoutMs) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (run.output.size() < from || run.output.find(text, from) == std::string::npos) {
    int left = ms_left(deadline);
    if (left == 0 || !read_output(run, left)) {
      fprintf(stderr, "harness: no output \"%s\" after byte %zu; output so far:\n%s\n",
              text.c_str(), from, run.output.c_str());
      return false;
    }
  }
  return true;
}

int wait_for_exit(EditorRun &run, int timeoutMs) {
  if (run.status >= 0) return run.status;
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int raw = 0;
  for (;;) {
    pid_t done = waitpid(run.pid, &raw, WNOHANG);
    if (done == run.pid) break;
    if (ms_left(deadline) == 0) {
      fprintf(stderr, "harness: the editor did not exit within %d ms; killing it\n", timeoutMs);
      kill(run.pid, SIGKILL);
      waitpid(run.pid, nullptr, 0);
      run.status = 128 + SIGKILL;
      return -1;
    }
    if (!read_output(run, 20)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // What it wrote before it ended is still in the pipe, up to end of file.
  Clock::time_point drained = Clock::now() + std::chrono::seconds(1);
  while (run.outputFd >= 0 && ms_left(drained) > 0 && read_output(run, ms_left(drained))) {
  }
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return run.status;
}

// --- Windows -------------------------------------------------------------------------

bool wait_until(const std::function<bool()> &condition, int timeoutMs) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (ms_left(deadline) == 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The root's children that are mapped: without a window manager, every top-level window.
static std::vector<unsigned long> mapped_top_windows() {
  std::vector<unsigned long> found;
  Display *dpy = x_display();
  if (!dpy) return found;
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count)) return found;
  for (unsigned int i = 0; i < count; i++) {
    XWindowAttributes a;
    if (XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable)
      found.push_back(children[i]);
  }
  if (children) XFree(children);
  return found;
}

std::string window_title(unsigned long window) {
  Display *dpy = x_display();
  char *name = nullptr;
  if (!dpy || !XFetchName(dpy, window, &name) || !name) return "";
  std::string title = name;
  XFree(name);
  return title;
}

unsigned long find_window(const std::string &title, int timeoutMs,
                          const std::vector<unsigned long> &besides) {
  unsigned long found = 0;
  wait_until([&] {
    for (unsigned long w : mapped_top_windows())
      if (std::find(besides.begin(), besides.end(), w) == besides.end() &&
          window_title(w) == title)
        found = w;
    return found != 0;
  }, timeoutMs);
  if (!found) fprintf(stderr, "harness: no window titled \"%s\"\n", title.c_str());
  return found;
}

unsigned long wait_for_editor_window(EditorRun &run, int timeoutMs) {
  // Another running editor on this server shows the same title, and this one's window
  // may map only after that one was found: theirs is not this one's.
  std::vector<unsigned long> others;
  for (const EditorRun *r : windowedRuns)
    if (r != &run && r->status < 0) others.push_back(r->window);
  run.window = find_window(EDITOR_TITLE, timeoutMs, others);
  if (run.window) windowedRuns.insert(&run);
  return run.window;
}

unsigned long wait_for_new_window(const std::vector<unsigned long> &known, int timeoutMs) {
  unsigned long found = 0;
  wait_until([&] {
    for (unsigned long w : mapped_top_windows()) {
      bool old = false;
      for (unsigned long k : known) old = old || k == w;
      if (!old) found = w;
    }
    return found != 0;
  }, timeoutMs);
  if (!found) fprintf(stderr, "harness: no new window appeared\n");
  return found;
}

bool wait_for_window_gone(unsigned long window, int timeoutMs) {
  bool gone = wait_until([&] {
    for (unsigned long w : mapped_top_windows())
      if (w == window) return false;
    return true;
  }, timeoutMs);
  if (!gone) fprintf(stderr, "harness: window 0x%lx is still mapped\n", window);
  return gone;
}

bool window_size(unsigned long window, int *width, int *height) {
  Display *dpy = x_display();
  XWindowAttributes a;
  if (!dpy || !XGetWindowAttributes(dpy, window, &a)) return false;
  *width = a.width;
  *height = a.height;
  return true;
}

bool window_place(unsigned long window, int *x, int *y) {
  Display *dpy = x_display();
  Window child;
  return dpy && XTranslateCoordinates(dpy, window, DefaultRootWindow(dpy), 0, 0, x, y, &child);
}

bool close_window(unsigned long window) {
  Display *dpy = x_display();
  if (!dpy) return false;
  XEvent e;
  memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
  e.xclient.data.l[1] = CurrentTime;
  Status sent = XSendEvent(dpy, window, False, NoEventMask, &e);
  XSync(dpy, False);
  return sent != 0;
}

bool wait_for_first_frame(unsigned long window, int timeoutMs) {
  int w, h;
  bool drawn = window_size(window, &w, &h) && wait_until([&] {
    Pixels p = read_window_pixels(window, w - 1, h - 1, 1, 1);
    return p.width == 1 && (p.rgb[0] | p.rgb[1] | p.rgb[2]) != 0;
  }, timeoutMs);
  if (!drawn) fprintf(stderr, "harness: window 0x%lx was never drawn\n", window);
  return drawn;
}

// --- Mouse and keyboard --------------------------------------------------------------

// Runs xdotool with `args` and waits for it; true when it succeeded.
static bool xdotool(const std::vector<std::string> &args) {
  if (!x_display()) return false;
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  pid_t pid = start_child(argv, "", -1, SIGKILL);
  int raw = 0;
  if (pid < 0 || waitpid(pid, &raw, 0) != pid || !WIFEXITED(raw) || WEXITSTATUS(raw) != 0) {
    std::string line;
    for (const std::string &a : args) line += " " + a;
    fprintf(stderr, "harness: xdotool%s failed\n", line.c_str());
    return false;
  }
  return true;
}

bool mouse_up(int button) { return xdotool({"mouseup", std::to_string(button)}); }

bool wheel_step(int button) { return xdotool({"click", std::to_string(button)}); }

// The window's rectangle on the root window.
static bool root_rect(unsigned long window, int *x, int *y, int *w, int *h) {
  Display *dpy = x_display();
  Window child;
  return dpy && window_size(window, w, h) &&
         XTranslateCoordinates(dpy, window, DefaultRootWindow(dpy), 0, 0, x, y, &child);
}

// Window coordinates of the pointer, and whether it lies inside `window`.
static bool pointer_inside(unsigned long window, int *px, int *py) {
  Display *dpy = x_display();
  Window root, child;
  int rx, ry, w, h;
  unsigned int mask;
  if (!dpy || !XQueryPointer(dpy, window, &root, &child, &rx, &ry, px, py, &mask)) return false;
  return window_size(window, &w, &h) && *px >= 0 && *py >= 0 && *px < w && *py < h;
}

// A synchronous move onto the point where the pointer already is would wait for motion
// that never comes, hence the check.
bool move_mouse(unsigned long window, int x, int y) {
  int px, py;
  if (pointer_inside(window, &px, &py) && px == x && py == y) return true;
  return xdotool({"mousemove", "--sync", "--window", std::to_string(window),
                  std::to_string(x), std::to_string(y)});
}

bool click(unsigned long window, int x, int y, int button) {
  return move_mouse(window, x, y) && xdotool({"click", std::to_string(button)});
}

bool mouse_down(unsigned long window, int x, int y, int button) {
  return move_mouse(window, x, y) && xdotool({"mousedown", std::to_string(button)});
}

bool park_pointer(unsigned long window) {
  int x, y, w, h;
  if (!root_rect(window, &x, &y, &w, &h)) return false;
  // The screen's far corner, unless the window covers it; then its near corner.
  bool farFree = x + w < 1023 || y + h < 767;
  return xdotool({"mousemove", "--sync", farFree ? "1023" : "0", farFree ? "767" : "0"});
}

// Focus follows the pointer: put it inside `window` unless it is there already.
static bool focus_by_pointer(unsigned long window) {
  int px, py, w, h;
  if (pointer_inside(window, &px, &py)) return true;
  return window_size(window, &w, &h) && move_mouse(window, w / 2, h / 2);
}

bool press_keys(unsigned long window, const std::string &keys) {
  std::vector<std::string> args = {"key", "--delay", "40"};
  std::istringstream words(keys);
  for (std::string k; words >> k;) args.push_back(k);
  return focus_by_pointer(window) && xdotool(args);
}

bool type_text(unsigned long window, const std::string &text, int delayMs) {
  return focus_by_pointer(window) &&
         xdotool({"type", "--delay", std::to_string(delayMs), "--", text});
}

bool answer_input_dialog(unsigned long dialog, const std::string &text) {
  // The default text is not selected and the cursor stands at its end.
  return press_keys(dialog, "ctrl+a") && type_text(dialog, text) &&
         press_keys(dialog, "Return");
}

bool answer_file_chooser(unsigned long chooser, const std::string &name) {
  // Each keystroke makes the field's path absolute again: type at its end, slowly.
  return press_keys(chooser, "End") && type_text(chooser, name, 50) &&
         press_keys(chooser, "Return");
}

// --- Pixels --------------------------------------------------------------------------

// The position of a colour channel's lowest bit in a mask such as 0xff0000.
static int mask_shift(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    shift++;
  }
  return shift;
}

Pixels read_window_pixels(unsigned long window, int x, int y, int w, int h) {
  Pixels p;
  Display *dpy = x_display();
  if (!dpy) return p;
  XSync(dpy, False);
  XImage *image = XGetImage(dpy, window, x, y, w, h, AllPlanes, ZPixmap);
  if (!image) {
    fprintf(stderr, "harness: cannot read pixels %d,%d %dx%d of 0x%lx\n", x, y, w, h, window);
    return p;
  }
  int rs = mask_shift(image->red_mask), gs = mask_shift(image->green_mask),
      bs = mask_shift(image->blue_mask);
  p.width = w;
  p.height = h;
  p.rgb.resize(3 * w * h);
  for (int j = 0; j < h; j++)
    for (int i = 0; i < w; i++) {
      unsigned long v = XGetPixel(image, i, j);
      unsigned char *out = &p.rgb[3 * (j * w + i)];
      out[0] = (v & image->red_mask) >> rs;
      out[1] = (v & image->green_mask) >> gs;
      out[2] = (v & image->blue_mask) >> bs;
    }
  XDestroyImage(image);
  return p;
}

bool write_pixels_png(const Pixels &pixels, const std::string &path) {
  std::string error;
  if (write_png_file(path.c_str(), pixels.rgb.data(), pixels.width, pixels.height, 3, error))
    return true;
  fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
  return false;
}

bool open_level(EditorRun &run, const std::string &level) {
  if (!press_keys(run.window, "ctrl+o")) return false;
  unsigned long chooser = wait_for_new_window({run.window});
  size_t mark = run.output.size();
  return chooser && answer_file_chooser(chooser, level) &&
         wait_for_output(run, "Loaded map\n", mark) && wait_for_window_gone(chooser);
}

bool answer_dont_save(unsigned long question) {
  return question != 0 && click(question, DONT_SAVE_X, ANSWER_Y) &&
         wait_for_window_gone(question);
}

Pixels read_steady_pixels(unsigned long window, int x, int y, int w, int h,
                          const Pixels &before) {
  Pixels last, now;
  wait_until([&] {
    last = now;
    now = read_window_pixels(window, x, y, w, h);
    return now.width == w && now.rgb == last.rgb && now.rgb != before.rgb;
  });
  return now;
}
