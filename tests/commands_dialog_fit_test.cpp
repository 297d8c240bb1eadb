// Every dialog that names a path fits the screen whatever the path: with a path of 250
// characters on the 1024 x 768 screen of the test's Xvfb, each is no wider than the main
// window, and each of its buttons lies on the screen and answers a click. One row a
// dialog: how the editor is brought to it, and its buttons with what each does. Each
// button is clicked in an editor of its own, so that a dialog an editor asks at its start
// is a row like the others.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "tests/commands_flow.h"
#include "tests/commands_recovery.h"

namespace {

const int SCREEN_WIDTH = 1024, SCREEN_HEIGHT = 768;  // testkit's Xvfb
const int MAIN_WINDOW_WIDTH = 720;
const size_t PATH_LENGTH = 250;                      // of folder + "/level.txt"

// An editor whose working folder makes "level.txt" in it a path of PATH_LENGTH.
struct FitEditor {
  TestFolder top;
  std::string folder = top.path + "/" + std::string(PATH_LENGTH - top.path.size() - 11, 'd');
  EditorRun run;
  std::string path(const std::string &name) const { return folder + "/" + name; }
};

// What clicking a button does, checked after the dialog has gone.
enum class Effect {
  CLOSES,        // nothing more opens
  OPENS_CHOOSER, // the Save As chooser, which is then cancelled
  WRITES,        // the file `written` gets the map
};
struct Button {
  const char *label;
  Effect effect;
};

struct FitCase {
  const char *name;                       // names the case in the test list
  bool needsRoot;
  bool (*plant)(FitEditor &e);            // the folder's files before the start; may be null
  bool (*prepare)(FitEditor &e);          // after the start; may be null
  bool (*reach)(FitEditor &e);            // then the dialog opens next
  const char *b0, *b1, *b2;               // the labels as the toolkit is handed them
  std::vector<Button> buttons;
  const char *written;                    // the file a WRITES button writes
  std::string map;                        // what it then holds
};

void PrintTo(const FitCase &c, std::ostream *out) { *out << c.name; }

const std::string GROUND = map_text(30, 17, {{1, 1, '#'}});
const std::string BIG = map_text(40, 20, {});

bool save_as(FitEditor &e, const std::string &name) {
  return rest_pointer(e.run) && press_keys(e.run.window, "ctrl+a") &&
         answer_chooser(e.run, "Save As Level", name);
}
bool open_file(FitEditor &e, const std::string &name) {
  return rest_pointer(e.run) && press_keys(e.run.window, "ctrl+o") &&
         answer_chooser(e.run, "Open Level File", name);
}
bool press_save(FitEditor &e) { return rest_pointer(e.run) && press_keys(e.run.window, "ctrl+s"); }
bool paint_ground(FitEditor &e) { return paint_cell(e.run, 1, 1, 2, "Setting tile 1,1 '#'\n"); }
// level.txt (sky) opened and ground painted into it.
bool open_and_paint(FitEditor &e) {
  return write_text_file(e.folder, "level.txt", map_text(30, 17, {})) && open_file(e, "level.txt") &&
         paint_ground(e);
}

// The question when another program changed the open level, which has unsaved changes,
// must open now; Enter keeps them, so that the Save after it asks about the change.
bool keep_mine(FitEditor &e) {
  unsigned long question = next_dialog(e.run);
  return question != 0 && press_keys(question, "Return") && wait_for_window_gone(question);
}

// `count` editors (one or two) that ended with unsaved work in the folder: level.txt and
// other.txt, saved there and painted again, then killed.
bool plant_recovery_files(FitEditor &e, size_t count) {
  EditorRun runs[2];
  const char *names[] = {"level.txt", "other.txt"};
  for (size_t i = 0; i < count; i++) {
    if (!start_flow_editor(runs[i], e.folder) || !new_map(runs[i], "30", "17", false) ||
        !paint_cell(runs[i], 1, 1, 2, "Setting tile 1,1 '#'\n") ||
        !press_keys(runs[i].window, "ctrl+a") ||
        !answer_chooser(runs[i], "Save As Level", names[i]) ||
        !wait_for_file(e.path(names[i]), GROUND) ||
        !paint_cell(runs[i], 2, 1, 2, "Setting tile 2,1 '#'\n"))
      return false;
  }
  if (!wait_until([&] { return recovery_files(e.folder).size() == count; })) return false;
  for (size_t i = 0; i < count; i++)
    if (kill(runs[i].pid, SIGKILL) != 0 || wait_for_exit(runs[i]) != 128 + SIGKILL) return false;
  return true;
}
bool asked_at_start(FitEditor &) { return true; }

const FitCase fitCases[] = {
    {"ReplaceQuestion", false, nullptr,
     [](FitEditor &e) {
       return write_text_file(e.folder, "other.txt", BIG) && new_map(e.run, "30", "17", false) &&
              paint_ground(e);
     },
     [](FitEditor &e) { return save_as(e, "other.txt"); }, nullptr, "Cancel", "Replace",
     {{"Cancel", Effect::CLOSES}, {"Replace", Effect::WRITES}}, "other.txt", GROUND},
    {"ChangedByAnotherProgram", false, nullptr, open_and_paint,
     [](FitEditor &e) {
       write_file(e.path("level.txt"), map_text(30, 17, {{2, 2, '#'}}));
       return true;
     },
     nullptr, "Keep mine", "Reload", {{"Keep mine", Effect::CLOSES}, {"Reload", Effect::CLOSES}},
     nullptr, ""},
    {"ChangedOnDisk", false, nullptr,
     [](FitEditor &e) {
       if (!open_and_paint(e)) return false;
       write_file(e.path("level.txt"), BIG);
       return keep_mine(e);
     },
     press_save, "Cancel", "Save As...", "Overwrite",
     {{"Cancel", Effect::CLOSES}, {"Save As...", Effect::OPENS_CHOOSER}, {"Overwrite", Effect::WRITES}},
     "level.txt", GROUND},
    {"NowALink", false, nullptr,
     [](FitEditor &e) {
       return open_and_paint(e) && write_text_file(e.folder, "elsewhere.txt", BIG) &&
              unlink(e.path("level.txt").c_str()) == 0 &&
              symlink("elsewhere.txt", e.path("level.txt").c_str()) == 0 && keep_mine(e);
     },
     press_save, "Cancel", "Save As...", "Overwrite",
     {{"Cancel", Effect::CLOSES}, {"Save As...", Effect::OPENS_CHOOSER}, {"Overwrite", Effect::WRITES}},
     "elsewhere.txt", GROUND},
    {"CutQuestion", false, nullptr,
     [](FitEditor &e) {
       return write_text_file(e.folder, "big.txt", BIG) && open_file(e, "big.txt") &&
              close_alert(e.run) && paint_ground(e);
     },
     press_save, "Cancel", "Save As...", "Cut and save",
     {{"Cancel", Effect::CLOSES}, {"Save As...", Effect::OPENS_CHOOSER}, {"Cut and save", Effect::WRITES}},
     "big.txt", GROUND},
    {"OpenHoldsMore", false, [](FitEditor &e) { return write_text_file(e.folder, "big.txt", BIG); },
     nullptr,
     [](FitEditor &e) { return open_file(e, "big.txt"); }, nullptr, "Close", nullptr,
     {{"Close", Effect::CLOSES}}, "", ""},
    {"OpenFailed", false, [](FitEditor &e) { return mkfifo(e.path("fifo.txt").c_str(), 0644) == 0; },
     nullptr,
     [](FitEditor &e) { return open_file(e, "fifo.txt"); }, nullptr, "Close", nullptr,
     {{"Close", Effect::CLOSES}}, "", ""},
    {"SaveFailed", false, nullptr,
     [](FitEditor &e) {
       return open_and_paint(e) && unlink(e.path("level.txt").c_str()) == 0 &&
              mkdir(e.path("level.txt").c_str(), 0755) == 0;
     },
     press_save, nullptr, "Close", nullptr, {{"Close", Effect::CLOSES}}, "", ""},
    // Several recovery files at a start: one list. Discard leaves the other file listed
    // (the window stays), and stands where the toolkit's third answer does.
    {"RecoveryQuestion", false, [](FitEditor &e) { return plant_recovery_files(e, 1); }, nullptr,
     asked_at_start, "Later", "Recover", "Discard",
     {{"Later", Effect::CLOSES}, {"Recover", Effect::CLOSES}, {"Discard", Effect::CLOSES}}, "", ""},
    // A recovered level whose path has become a link since: its first Save asks.
    {"RecoveredTarget", false,
     [](FitEditor &e) {
       return plant_recovery_files(e, 1) && write_text_file(e.folder, "elsewhere.txt", BIG) &&
              unlink(e.path("level.txt").c_str()) == 0 &&
              symlink("elsewhere.txt", e.path("level.txt").c_str()) == 0;
     },
     [](FitEditor &e) {
       const unsigned long question = next_dialog(e.run);
       return question != 0 && press_keys(question, "Return") && wait_for_window_gone(question);
     },
     press_save, "Cancel", "Save As...", "Overwrite",
     {{"Cancel", Effect::CLOSES}, {"Save As...", Effect::OPENS_CHOOSER}, {"Overwrite", Effect::WRITES}},
     "elsewhere.txt", map_text(30, 17, {{1, 1, '#'}, {2, 1, '#'}})},
    {"RecoveryList", false, [](FitEditor &e) { return plant_recovery_files(e, 2); }, nullptr,
     asked_at_start, "Later", "Recover", "Discard",
     {{"Later", Effect::CLOSES}, {"Recover", Effect::CLOSES}}, "", ""},
    // Another user's link in a shared folder, which the save does not follow.
    {"LinkNotFollowed", true, nullptr,
     [](FitEditor &e) {
       return chmod(e.folder.c_str(), 01777) == 0 &&
              symlink("elsewhere.txt", e.path("page.txt").c_str()) == 0 &&
              lchown(e.path("page.txt").c_str(), 47102, 47102) == 0 &&
              new_map(e.run, "30", "17", false) && paint_ground(e);
     },
     [](FitEditor &e) { return save_as(e, "page.txt"); }, nullptr, "Close", nullptr,
     {{"Close", Effect::CLOSES}}, "", ""},
};

// Whether `button` of the dialog `dialog`, laid out as `layout` (the toolkit's dialog with
// the same buttons: they stand at fixed offsets from its bottom-right corner), lies
// wholly on the screen; where to click it goes to `x`, `y`.
bool on_screen(unsigned long dialog, const ShownDialog &layout, const ShownButton &button, int *x,
               int *y) {
  int left, top, width, height;
  if (!window_place(dialog, &left, &top) || !window_size(dialog, &width, &height)) return false;
  EXPECT_LE(width, std::min(MAIN_WINDOW_WIDTH, SCREEN_WIDTH)) << "the dialog is too wide";
  *x = width - (layout.pixels.width - button.x);
  *y = height - (layout.pixels.height - button.y);
  const int screenX = left + *x - button.width / 2, screenY = top + *y - button.height / 2;
  bool inside = screenX >= 0 && screenY >= 0 && screenX + button.width <= SCREEN_WIDTH &&
                screenY + button.height <= SCREEN_HEIGHT;
  if (!inside)
    fprintf(stderr, "dialog fit test: '%s' at %d,%d on the screen\n", button.label.c_str(),
            screenX, screenY);
  return inside;
}

bool effect_shows(FitEditor &e, const FitCase &c, Effect effect) {
  switch (effect) {
    case Effect::CLOSES:
      return rest_pointer(e.run);
    case Effect::OPENS_CHOOSER: {
      unsigned long chooser = find_window("Save As Level");
      return chooser != 0 && press_keys(chooser, "Escape") && wait_for_window_gone(chooser) &&
             rest_pointer(e.run);
    }
    case Effect::WRITES:
      return wait_for_file(e.path(c.written), c.map);
  }
  return false;
}

class CommandsDialogFit : public testing::TestWithParam<FitCase> {};

TEST_P(CommandsDialogFit, EveryButtonIsOnTheScreenAndAnswers) {
  const FitCase &c = GetParam();
  if (c.needsRoot && geteuid() != 0) GTEST_SKIP() << "planting another user's link needs root";
  const ShownDialog layout = question_showing("x", c.b0, c.b1, c.b2);
  for (const Button &b : c.buttons) {
    SCOPED_TRACE(b.label);
    FitEditor e;
    ASSERT_EQ(e.path("level.txt").size(), PATH_LENGTH);
    ASSERT_EQ(mkdir(e.folder.c_str(), 0755), 0);
    ASSERT_TRUE(!c.plant || c.plant(e));
    ASSERT_TRUE(start_flow_editor(e.run, e.folder));
    ASSERT_TRUE((!c.prepare || c.prepare(e)) && c.reach(e));
    unsigned long dialog = next_dialog(e.run);
    ASSERT_NE(dialog, 0ul);
    const ShownButton *shown = nullptr;
    for (const ShownButton &s : layout.buttons)
      if (s.label == b.label) shown = &s;
    ASSERT_NE(shown, nullptr) << "no such button";
    int x = 0, y = 0;
    EXPECT_TRUE(on_screen(dialog, layout, *shown, &x, &y));
    ASSERT_TRUE(click(dialog, x, y) && wait_for_window_gone(dialog)) << "the click was not answered";
    ASSERT_TRUE(effect_shows(e, c, b.effect));
    ASSERT_TRUE(close_window(e.run.window));
    unsigned long question = next_dialog(e.run, 2000);
    if (question != 0) {
      ASSERT_TRUE(answer_dont_save(question));
    }
    EXPECT_EQ(wait_for_exit(e.run), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryDialogNamingAPath, CommandsDialogFit, testing::ValuesIn(fitCases),
                         [](const testing::TestParamInfo<FitCase> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
