// Drives the real `tarnby-ed` from outside, as a user would: a fresh working folder,
// its standard output through a pipe, mouse and keys through xdotool, pixels and the
// window-manager close through Xlib. Every wait polls a condition up to a timeout.
//
// A test reads like this:
//   EditorRun run;
//   ASSERT_TRUE(launch_editor(run, scratch_folder(run)));
//   ASSERT_TRUE(wait_for_output(run, "Loading in engine settings....\n"));
//   ASSERT_NE(wait_for_editor_window(run), 0ul);
//   ASSERT_TRUE(wait_for_first_frame(run.window));
//   ASSERT_TRUE(click(run.window, 80, 247));
//   ASSERT_TRUE(close_window(run.window));
//   EXPECT_EQ(wait_for_exit(run), 0);
//
// Functions that return bool return false on failure or timeout and print why on
// standard error, so a failed ASSERT names its cause in the test log.
#ifndef TARNBY_TESTS_HARNESS_H
#define TARNBY_TESTS_HARNESS_H

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "testkit/xvfb.h"
#include "tests/test_files.h"

// How long a wait gives its condition before it fails. Every wait ends as soon as its
// condition holds, so this costs only a failing test its time; it is long because the
// test command runs every GUI test at once, the sanitizer build's editors among them,
// and a dialog then can take seconds to appear.
const int DEFAULT_TIMEOUT_MS = 15000;
extern const char *const EDITOR_TITLE;    // the main window's title

// One run of the editor. The destructor kills it if it still runs and removes the
// folder that scratch_folder made for it.
struct EditorRun {
  pid_t pid = 0;
  int outputFd = -1;          // read end of the editor's standard output
  std::string folder;         // its working directory
  std::string scratch;        // the folder made for this run, if any
  std::string output;         // everything read from its standard output so far
  unsigned long window = 0;   // X id of its main window, once found
  int status = -1;            // exit status once it has ended
  EditorRun() = default;
  EditorRun(const EditorRun &) = delete;
  EditorRun &operator=(const EditorRun &) = delete;
  ~EditorRun();
};

// RGB bytes, 3 a pixel, rows without gaps.
struct Pixels {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  const unsigned char *at(int x, int y) const { return &rgb[3 * (y * width + x)]; }
};

// --- Folders and files ---------------------------------------------------------------

// A new empty folder that lives as long as `run` (the same one each call); "" when none
// could be made. For a folder that must outlive the run, or stay for a look after a
// failure, a test holds a TestFolder instead.
const std::string &scratch_folder(EditorRun &run);

// Writes `text` to folder/name exactly as given (no line feed added).
bool write_text_file(const std::string &folder, const std::string &name,
                     const std::string &text);
// Copies one file of the built demo data ($TARNBY_BUILD_DIR/demo/name) into `folder`.
bool copy_demo_file(const std::string &folder, const std::string &name);
// Path of a file in the source tree ($TARNBY_SOURCE_DIR/relative).
std::string source_path(const std::string &relative);

// --- The editor process --------------------------------------------------------------

// Starts `program` with `args` in `folder` under this process's Xvfb (started here
// when needed), its standard output piped to run.output.
bool launch_program(EditorRun &run, const std::string &program, const std::string &folder,
                    const std::vector<std::string> &args = {});
// launch_program with the editor, $TARNBY_BUILD_DIR/app/tarnby-ed.
bool launch_editor(EditorRun &run, const std::string &folder,
                   const std::vector<std::string> &args = {});
// The editor started under strace, which writes the calls named by `calls` ("trace=write",
// ...) of the editor and its children, each descriptor with its path, to `trace`.
// LeakSanitizer cannot run under ptrace, so a sanitizer build's leak check is off there.
bool launch_editor_traced(EditorRun &run, const std::string &folder, const std::string &calls,
                          const std::string &trace);
// The options of such a strace run, before the program and its arguments.
std::vector<std::string> strace_options(const std::string &calls);
// Waits until run.output, from byte `from` on, contains `text`.
bool wait_for_output(EditorRun &run, const std::string &text, size_t from = 0,
                     int timeoutMs = DEFAULT_TIMEOUT_MS);
// Waits for the editor to end, reads the rest of its output and returns its exit
// status (128 + signal when killed by one); on timeout kills it and returns -1.
int wait_for_exit(EditorRun &run, int timeoutMs = DEFAULT_TIMEOUT_MS);

// Kills this process's X server under every program on it, as a crash of the server
// or a lost connection would, and forgets the connection to it; the next use of the
// display starts a new server. Nothing in this process may have opened a toolkit window.
void kill_x_server();

// --- Windows -------------------------------------------------------------------------

// Polls `condition` every 20 ms until it holds; false when `timeoutMs` has passed.
bool wait_until(const std::function<bool()> &condition, int timeoutMs = DEFAULT_TIMEOUT_MS);
// A mapped top-level window titled exactly `title`, none of `besides`; 0 on timeout.
unsigned long find_window(const std::string &title, int timeoutMs = DEFAULT_TIMEOUT_MS,
                          const std::vector<unsigned long> &besides = {});
// find_window(EDITOR_TITLE), none of the windows of this process's other runs whose
// editor has not ended, remembered in run.window.
unsigned long wait_for_editor_window(EditorRun &run, int timeoutMs = DEFAULT_TIMEOUT_MS);
// A mapped top-level window that is not in `known` (a dialog that has just opened); 0 on
// timeout. The toolkit's dialogs have no title, so they are found this way.
unsigned long wait_for_new_window(const std::vector<unsigned long> &known,
                                  int timeoutMs = DEFAULT_TIMEOUT_MS);
// Waits until `window` is no longer mapped (or no longer exists).
bool wait_for_window_gone(unsigned long window, int timeoutMs = DEFAULT_TIMEOUT_MS);
std::string window_title(unsigned long window);
bool window_size(unsigned long window, int *width, int *height);
// Where the top-left pixel of `window` lies on the screen.
bool window_place(unsigned long window, int *x, int *y);
// Waits until the toolkit has drawn `window` once: its bottom-right pixel, bare
// background in every window of this editor, is no longer the unexposed black.
bool wait_for_first_frame(unsigned long window, int timeoutMs = DEFAULT_TIMEOUT_MS);
// Asks `window` to close as a window manager does (a WM_DELETE_WINDOW message).
bool close_window(unsigned long window);

// --- Mouse and keyboard (window coordinates) ----------------------------------------
// Keyboard focus under bare Xvfb follows the pointer: the key functions below first move
// the pointer into `window`. After a dialog closes, keys may reach the main window only as
// shortcuts until the pointer has left it and entered again.

bool move_mouse(unsigned long window, int x, int y);
bool click(unsigned long window, int x, int y, int button = 1);
bool mouse_down(unsigned long window, int x, int y, int button = 1);
bool mouse_up(int button = 1);
// One step of the wheel where the pointer is: X's button 4 (up), 5 (down), 6 (left) or
// 7 (right), pressed and released.
bool wheel_step(int button);
// Moves the pointer off `window` (no hover, no tooltip), to a corner of the screen.
bool park_pointer(unsigned long window);
// xdotool key names separated by spaces, pressed in turn: "ctrl+n", "Escape Return".
bool press_keys(unsigned long window, const std::string &keys);
// Types `text` character by character, `delayMs` between keystrokes.
bool type_text(unsigned long window, const std::string &text, int delayMs = 20);
// An fl_input dialog: selects its default text, types `text` over it and presses Return.
bool answer_input_dialog(unsigned long dialog, const std::string &text);
// An fl_file_chooser: types `name` slowly at the end of its file-name field, then Return.
bool answer_file_chooser(unsigned long chooser, const std::string &name);
// Opens `level` through File > Open's shortcut and its chooser; true once it is read.
bool open_level(EditorRun &run, const std::string &level);
// The question the editor asks before unsaved changes go (Escape, closing the main
// window, Quit), a toolkit fl_choice: from the left "Don't Save", "Save" (the return
// button, which Enter presses) and "Cancel" (which Escape and closing it give). Where
// "Don't Save" stands, in the question's coordinates:
const int DONT_SAVE_X = 230, ANSWER_Y = 68;
// Clicks "Don't Save" in `question` and waits until it has closed.
bool answer_dont_save(unsigned long question);

// --- Pixels --------------------------------------------------------------------------

// The pixels of a rectangle of `window` (window coordinates) as the X server holds them.
Pixels read_window_pixels(unsigned long window, int x, int y, int w, int h);
// The rectangle once two reads in a row agree and differ from `before`, so that neither
// an earlier picture nor a redraw half done is caught; the last read on timeout.
Pixels read_steady_pixels(unsigned long window, int x, int y, int w, int h,
                          const Pixels &before = Pixels());
// `pixels` as an RGB PNG file through the one PNG writer; false, with the reason on
// standard error, when it cannot be written.
bool write_pixels_png(const Pixels &pixels, const std::string &path);

#endif
