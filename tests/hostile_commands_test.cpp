// Hostile answers to the real editor's commands, driven under Xvfb with keys and mouse:
// sizes New cannot make, a path too long to keep, comments too long to keep, and saves
// that fail (the folder replaced by a plain file; a file-size limit). Each must be
// refused with an alert and change nothing else: the map, its history and the modified
// mark stay, so that New still asks "Changes have been made.  Save first?".
#include <FL/Fl.H>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/gui/harness.h"

#include <FL/x.H>  // last: Xlib's macros clash with names in the headers above

namespace fs = std::filesystem;

namespace {

// Entry 2, which the middle button paints, is ground '#'; no sheet, so no gfx.png.
const char SCENERY[] =
    "[Sky]\nShortForm = .\nOver = 29\nDown = 9\n"
    "[Start]\nShortForm = M\n"
    "[Ground]\nShortForm = #\nType = SolidGround\nOver = 1\n"
    "[End]\nShortForm = ~\n";

// Starts the editor with `folder` as its working folder (and owner of it).
void start(EditorRun &run, const std::string &folder) {
  ASSERT_FALSE(folder.empty());
  ASSERT_TRUE(write_text_file(folder, "Scenery.txt", SCENERY));
  ASSERT_TRUE(launch_editor(run, folder));
  ASSERT_TRUE(wait_for_output(run, "Loading in engine settings....\n"));
  ASSERT_NE(wait_for_editor_window(run), 0ul);
  ASSERT_TRUE(wait_for_first_frame(run.window));
}

// The dialog that `keys` opens over the main window; 0 when none opens in `timeoutMs`.
unsigned long dialog_after(EditorRun &run, const std::string &keys,
                           int timeoutMs = DEFAULT_TIMEOUT_MS) {
  if (!keys.empty() && !press_keys(run.window, keys)) return 0;
  return wait_for_new_window({run.window}, timeoutMs);
}

// Closes `dialog` with Escape: "No" for a question, Cancel for a prompt, Close for an alert.
bool dismiss(unsigned long dialog) {
  return dialog && press_keys(dialog, "Escape") && wait_for_window_gone(dialog);
}

bool answer(unsigned long dialog, const std::string &text) {
  return dialog && answer_input_dialog(dialog, text) && wait_for_window_gone(dialog);
}

// New answered `width` and `height`; `asked`: the "Save first?" question comes first.
bool new_map(EditorRun &run, const std::string &width, const std::string &height, bool asked) {
  unsigned long d = dialog_after(run, "ctrl+n");
  if (asked && !(dismiss(d) && (d = dialog_after(run, "")))) return false;
  return answer(d, width) && answer(dialog_after(run, ""), height);
}

// Whether New now asks first: Escape answers the question "No" and the width prompt
// follows; Escape on a width prompt cancels New, and nothing follows.
bool new_asks_first(EditorRun &run) {
  if (!dismiss(dialog_after(run, "ctrl+n"))) return false;
  unsigned long prompt = dialog_after(run, "", 1500);
  if (prompt) dismiss(prompt);
  return prompt != 0;
}

// Paints ground with the middle button at view cell (column, row).
bool paint(EditorRun &run, int column, int row) {
  size_t from = run.output.size();
  char line[64];
  snprintf(line, sizeof line, "Setting tile %d,%d '#'\n", column, row);
  return click(run.window, 200 + 16 * column + 8, 243 + 16 * row + 8, 2) &&
         wait_for_output(run, line, from);
}

// Save As through the chooser; the chooser resolves `name` against the working folder.
bool save_as(EditorRun &run, const std::string &name) {
  unsigned long chooser = dialog_after(run, "ctrl+a");
  return chooser && window_title(chooser) == "Save As Level" &&
         answer_file_chooser(chooser, name) && wait_for_window_gone(chooser);
}

// The text of a map of `columns` x `rows` sky cells with ground at `cells`.
std::string map_text(int columns, int rows, std::vector<std::pair<int, int>> cells) {
  std::string text;
  for (int y = 0; y < rows; y++) text += std::string(columns, '.') + "\n";
  for (auto [x, y] : cells) text[y * (columns + 1) + x] = '#';
  return text;
}

std::string file_bytes(const fs::path &path) {
  FILE *in = fopen(path.c_str(), "rb");
  if (!in) return "";
  std::string bytes;
  for (int c; (c = fgetc(in)) != EOF;) bytes += (char)c;
  fclose(in);
  return bytes;
}

bool wait_for_file(const fs::path &path, const std::string &bytes) {
  return wait_until([&] { return file_bytes(path) == bytes; });
}

struct Folder {
  std::string path = make_test_folder();
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

TEST(HostileCommands, NewRefusesSizesItCannotMakeAndKeepsTheMap) {
  EditorRun run;
  start(run, make_test_folder());
  ASSERT_TRUE(new_map(run, "40", "20", false));
  ASSERT_TRUE(paint(run, 3, 2));
  for (auto [width, height] : {std::pair<const char *, const char *>{"100000", "100000"},
                               {"2147483647", "2"}}) {
    SCOPED_TRACE(std::string(width) + " x " + height);
    ASSERT_TRUE(new_map(run, width, height, true));
    ASSERT_TRUE(dismiss(dialog_after(run, ""))) << "no alert";
  }
  // The painted 40 x 20 map is still the one in memory, with its history and mark.
  ASSERT_TRUE(save_as(run, "level.txt"));
  EXPECT_TRUE(wait_for_file(run.folder + "/level.txt", map_text(40, 20, {{3, 2}})));
  EXPECT_TRUE(new_asks_first(run)) << "Save As keeps the level modified";
  ASSERT_TRUE(press_keys(run.window, "ctrl+z ctrl+s"));
  EXPECT_TRUE(wait_for_file(run.folder + "/level.txt", map_text(40, 20, {})))
      << "the undo history survived";
  EXPECT_FALSE(new_asks_first(run)) << "a Save that worked marks the level saved";
  ASSERT_TRUE(close_window(run.window));
  EXPECT_EQ(wait_for_exit(run), 0);
}

TEST(HostileCommands, APathOver255CharactersIsRefused) {
  Folder top;
  std::string deep = top.path;
  while (deep.size() < 260) deep += "/" + std::string(50, 'd');
  ASSERT_TRUE(fs::create_directories(deep));
  EditorRun run;
  start(run, deep);
  ASSERT_TRUE(new_map(run, "40", "20", false));
  ASSERT_TRUE(paint(run, 1, 1));
  ASSERT_TRUE(save_as(run, "level.txt"));
  ASSERT_TRUE(dismiss(dialog_after(run, ""))) << "no alert";
  EXPECT_FALSE(fs::exists(deep + "/level.txt"));
  // No path was kept: Save still asks for one.
  unsigned long chooser = dialog_after(run, "ctrl+s");
  ASSERT_NE(chooser, 0ul);
  EXPECT_EQ(window_title(chooser), "Save As Level");
  ASSERT_TRUE(dismiss(chooser));
  EXPECT_TRUE(new_asks_first(run));
  ASSERT_TRUE(close_window(run.window));
  ASSERT_TRUE(answer_dont_save(dialog_after(run, ""))) << "no question";
  EXPECT_EQ(wait_for_exit(run), 0);
}

// Pixels of `window` darker than the toolkit's grey: its labels and the typed text.
int dark_pixels(unsigned long window) {
  int w, h, count = 0;
  if (!window_size(window, &w, &h)) return -1;
  Pixels p = read_window_pixels(window, 0, 0, w, h);
  for (int y = 0; y < p.height; y++)
    for (int x = 0; x < p.width; x++) count += p.at(x, y)[0] < 100 && p.at(x, y)[2] < 100;
  return count;
}

// Replaces the text of the prompt `prompt` by `text` through the clipboard, which this
// process owns and serves from its own event loop: typing 5,000 keys would take long.
bool paste_text(unsigned long prompt, const std::string &text) {
  fl_open_display();
  Fl::copy(text.data(), (int)text.size(), 1);
  XSync(fl_display, False);     // own the clipboard before the editor asks for it
  if (!wait_for_first_frame(prompt) || !press_keys(prompt, "ctrl+a Delete")) return false;
  int before = dark_pixels(prompt);
  // The paste has landed once the field shows text.
  return press_keys(prompt, "ctrl+v") && wait_until([&] {
           Fl::wait(0.02);
           return dark_pixels(prompt) > before + 50;
         });
}

// The Comments prompt, opened from its button: `keys` are pressed in it, `text` (if any)
// replaces its text, then Return. Returns whether an alert followed.
bool comments_alert(EditorRun &run, const std::string &keys, const std::string &text) {
  if (!click(run.window, 92, 300)) return false;
  unsigned long prompt = dialog_after(run, "");
  if (!prompt || (!keys.empty() && !press_keys(prompt, keys))) return false;
  if (!text.empty() && !paste_text(prompt, text)) return false;
  if (!press_keys(prompt, "Return") || !wait_for_window_gone(prompt)) return false;
  unsigned long alert = dialog_after(run, "", 1500);
  return alert && dismiss(alert);
}

TEST(HostileCommands, CommentsOver1023CharactersAreCutWithAnAlert) {
  EditorRun run;
  start(run, make_test_folder());
  EXPECT_TRUE(comments_alert(run, "", std::string(5000, 'c')));
  // Exactly 1023 were kept: taken again as they stand they need no alert, and one
  // character more does.
  EXPECT_FALSE(comments_alert(run, "", ""));
  EXPECT_TRUE(comments_alert(run, "End d", ""));
  ASSERT_TRUE(close_window(run.window));
  EXPECT_EQ(wait_for_exit(run), 0);
}

TEST(HostileCommands, ASaveIntoAFolderThatBecameAPlainFileKeepsTheLevelUnsaved) {
  Folder top;
  fs::path sub = fs::path(top.path) / "sub", moved = fs::path(top.path) / "moved";
  ASSERT_TRUE(fs::create_directory(sub));
  EditorRun run;
  start(run, sub);
  ASSERT_TRUE(new_map(run, "40", "20", false));
  ASSERT_TRUE(paint(run, 3, 2));
  ASSERT_TRUE(save_as(run, "level.txt"));
  ASSERT_TRUE(wait_for_file(sub / "level.txt", map_text(40, 20, {{3, 2}})));
  ASSERT_TRUE(press_keys(run.window, "ctrl+s"));
  ASSERT_FALSE(new_asks_first(run));
  ASSERT_TRUE(paint(run, 5, 6));
  // The level's folder is moved away and a plain file takes its name.
  fs::rename(sub, moved);
  ASSERT_TRUE(write_text_file(top.path, "sub", "a plain file\n"));
  ASSERT_TRUE(dismiss(dialog_after(run, "ctrl+s"))) << "no alert";
  EXPECT_EQ(file_bytes(sub), "a plain file\n");
  EXPECT_EQ(file_bytes(moved / "level.txt"), map_text(40, 20, {{3, 2}}));
  EXPECT_TRUE(new_asks_first(run)) << "the failed Save marked the level saved";
  ASSERT_TRUE(close_window(run.window));
  ASSERT_TRUE(answer_dont_save(dialog_after(run, ""))) << "no question";
  EXPECT_EQ(wait_for_exit(run), 0);
  run.folder.clear();           // moved away; removed with `top`
}

// The pixels of the toolkit's alert showing `text`, as the dialog probe opens it.
Pixels alert_showing(const std::string &text) {
  EditorRun probe;
  if (!launch_program(probe, TARNBY_PROBE, make_test_folder(), {"alert", text})) return {};
  unsigned long alert = wait_for_new_window({});
  int w, h;
  if (!alert || !wait_for_first_frame(alert) || !window_size(alert, &w, &h)) return {};
  Pixels pixels = read_steady_pixels(alert, 0, 0, w, h);
  dismiss(alert);
  wait_for_exit(probe);
  return pixels;
}

// A file-size limit of 1000 bytes is set on the running editor, as `ulimit -f` sets it
// for a shell's programs; the 64 x 40 level (2,600 bytes) saved as "level.txt" over a
// 30 x 17 one then passes the limit part way. The editor ignores SIGXFSZ itself, so the write fails as
// on a full disk: an alert gives the reason, the old level and the map stay, and no
// temporary file is left.
TEST(HostileCommands, ASavePastAFileSizeLimitAlertsAndKeepsTheOldFile) {
  ASSERT_TRUE(start_xvfb());
  Folder top;
  const std::string old = map_text(30, 17, {{1, 1}});
  ASSERT_TRUE(write_text_file(top.path, "level.txt", old));
  EditorRun run;
  start(run, top.path);
  if (HasFatalFailure()) return;
  rlimit limit;
  ASSERT_EQ(prlimit(run.pid, RLIMIT_FSIZE, nullptr, &limit), 0);
  limit.rlim_cur = 1000;
  ASSERT_EQ(prlimit(run.pid, RLIMIT_FSIZE, &limit, nullptr), 0);
  ASSERT_TRUE(new_map(run, "64", "40", false));
  ASSERT_TRUE(paint(run, 3, 2));
  ASSERT_TRUE(save_as(run, "level.txt"));
  unsigned long alert = dialog_after(run, "");
  ASSERT_NE(alert, 0ul) << "no alert; the editor " << (wait_for_exit(run, 500) == -1
                                                            ? "still runs" : "ended");
  int w, h;
  ASSERT_TRUE(wait_for_first_frame(alert) && window_size(alert, &w, &h));
  Pixels shown = read_steady_pixels(alert, 0, 0, w, h);
  ASSERT_TRUE(dismiss(alert));
  EXPECT_EQ(file_bytes(top.path + "/level.txt"), old);
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(top.path))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Scenery.txt", "level.txt"}))
      << "a part-written file was left";
  EXPECT_TRUE(new_asks_first(run));
  ASSERT_TRUE(close_window(run.window));
  ASSERT_TRUE(answer_dont_save(dialog_after(run, ""))) << "no question";
  EXPECT_EQ(wait_for_exit(run), 0);
  run.folder.clear();           // removed with `top`
  const std::string reason = "The level could not be saved to '" + top.path +
                             "/level.txt':\nFile too large.\nIt still counts as unsaved.";
  Pixels expected = alert_showing(reason);
  ASSERT_GT(expected.width, 0) << "the probe showed no alert";
  EXPECT_TRUE(shown.width == expected.width && shown.height == expected.height &&
              shown.rgb == expected.rgb)
      << "the alert does not show: " << reason;
}

}  // namespace
