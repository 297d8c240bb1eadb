// A save through the chooser onto a file that is there asks before it replaces it, as
// desktop save dialogs do: Save As from an opened level and the first Save of a new one,
// onto every kind of name. Each case checks the question (pixel for pixel), the answer's
// effect on disk, and that a refused save took no path. A new target or answer is one
// row of the table.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/commands_flow.h"

namespace {

enum class Start {
  OPENED,  // level.txt opened and a coin painted; Save As (Ctrl+A) asks for a name
  NEW,     // a new 30 x 17 map with a coin painted; its first Save (Ctrl+S) asks for one
};
enum class Answer {
  NONE,     // no question is expected: the save writes at once
  REPLACE,  // the "Replace" answer, clicked
  ENTER,    // Enter, which presses "Cancel"
  ESCAPE,
  CLOSE,    // the question closed as a window manager closes it
  FOLDER,   // no question: the chooser opens the folder instead, and is then cancelled
};

struct ReplaceCase {
  const char *name;   // names the case in the test list
  Start start;
  const char *target; // the name answered in the chooser
  bool changed;       // another program changes level.txt after it was opened
  Answer answer;
  const char *more;   // the question's lines after the file's
};

const char *const HOLDS_MORE = "\nIt holds 40 columns and 20 rows, more than the map's 30 x 17.";
const char *const IS_SCENERY = "\nIt is the working folder's Scenery.txt, the catalogue of tiles.";

const ReplaceCase replaceCases[] = {
    // Nothing there, or the level's own file as it was opened: written without a word.
    {"NoFile", Start::OPENED, "new.txt", false, Answer::NONE, ""},
    {"TheLevelsOwnFile", Start::OPENED, "level.txt", false, Answer::NONE, ""},
    {"NoFileFirstSave", Start::NEW, "new.txt", false, Answer::NONE, ""},
    // Another level: Replace writes it; Enter, Escape and closing keep it.
    {"AnotherLevelReplaced", Start::OPENED, "other.txt", false, Answer::REPLACE, ""},
    {"AnotherLevelEnter", Start::OPENED, "other.txt", false, Answer::ENTER, ""},
    {"AnotherLevelFirstSaveEscape", Start::NEW, "other.txt", false, Answer::ESCAPE, ""},
    {"AnotherLevelFirstSaveClosed", Start::NEW, "other.txt", false, Answer::CLOSE, ""},
    // The level's own file, changed by another program since it was opened.
    {"TheLevelsFileChanged", Start::OPENED, "level.txt", true, Answer::REPLACE, ""},
    // Larger than the map, and the catalogue: the question says so.
    {"ALargerFile", Start::NEW, "big.txt", false, Answer::REPLACE, HOLDS_MORE},
    {"ALargerFileEnter", Start::OPENED, "big.txt", false, Answer::ENTER, HOLDS_MORE},
    {"TheCatalogue", Start::NEW, "Scenery.txt", false, Answer::ESCAPE, IS_SCENERY},
    // A folder's name opens that folder in the chooser: nothing is asked or written.
    {"AFolder", Start::OPENED, "sub", false, Answer::FOLDER, ""},
};

void PrintTo(const ReplaceCase &c, std::ostream *out) { *out << c.name; }

const std::string SKY = map_text(30, 17, {});
const std::string OTHER = map_text(30, 17, {{5, 5, '#'}});
const std::string BIG = map_text(40, 20, {{35, 18, '#'}});
const std::string OUTSIDE = map_text(30, 17, {{9, 9, 'o'}});
const std::string WITH_COIN = map_text(30, 17, {{1, 1, 'o'}});

// The folder's files before the save: the level, another one, a larger one, a folder.
bool make_files(const std::string &folder) {
  return write_text_file(folder, "level.txt", SKY) && write_text_file(folder, "other.txt", OTHER) &&
         write_text_file(folder, "big.txt", BIG) && mkdir((folder + "/sub").c_str(), 0755) == 0;
}

// Starts the level of `start` with a coin painted, asks for the save through the
// chooser, and answers it with `target`.
bool save_through_chooser(EditorRun &run, const ReplaceCase &c) {
  if (!start_flow_editor(run) || !make_files(run.folder)) return false;
  if (c.start == Start::OPENED) {
    if (!open_level(run, "level.txt") || !rest_pointer(run)) return false;
  } else if (!new_map(run, "30", "17", false)) {
    return false;
  }
  if (!select_entry(run, COIN_ENTRY) || !paint_cell(run, 1, 1, 1, "Setting tile 1,1 'o'\n"))
    return false;
  if (c.changed) {
    write_file(run.folder + "/level.txt", OUTSIDE);
    // The open level changed under its unsaved coin: the watch asks first.
    if (c.start == Start::OPENED && !keep_mine_when_asked(run, run.folder + "/level.txt"))
      return false;
  }
  const std::string lastName = c.start == Start::OPENED ? "level.txt" : "";
  if (!press_keys(run.window, c.start == Start::OPENED ? "ctrl+a" : "ctrl+s")) return false;
  if (c.answer != Answer::FOLDER) return answer_chooser(run, "Save As Level", c.target, lastName);
  unsigned long chooser = find_window("Save As Level");
  if (chooser == 0 || !press_keys(chooser, "End")) return false;
  for (size_t i = 0; i < lastName.size(); i++)
    if (!press_keys(chooser, "BackSpace")) return false;
  // Still the chooser, now in the folder: Escape there cancels it.
  return type_text(chooser, c.target, 50) && press_keys(chooser, "Return") &&
         find_window("Save As Level") == chooser && press_keys(chooser, "Escape") &&
         wait_for_window_gone(chooser) && rest_pointer(run);
}

bool answer_question(EditorRun &run, const ReplaceCase &c, const std::string &path) {
  if (c.answer == Answer::NONE || c.answer == Answer::FOLDER) return true;
  const ShownDialog shown = replace_question(path, c.more);
  unsigned long question = next_dialog(run);
  if (question == 0 || !dialog_shows(question, shown.pixels)) return false;
  switch (c.answer) {
    case Answer::REPLACE:
      return click_answer(question, shown, "Replace");
    case Answer::ENTER:
      return press_keys(question, "Return") && wait_for_window_gone(question);
    case Answer::ESCAPE:
      return press_keys(question, "Escape") && wait_for_window_gone(question);
    case Answer::CLOSE:
      return close_window(question) && wait_for_window_gone(question);
    default:
      return false;
  }
}

// What the target held before the save.
std::string before_save(const ReplaceCase &c, const std::string &folder) {
  const std::string target = c.target;
  if (target == "Scenery.txt") return FLOW_SCENERY;
  if (target == "other.txt") return OTHER;
  if (target == "big.txt") return BIG;
  if (target == "level.txt") return c.changed ? OUTSIDE : SKY;
  return read_file(folder + "/" + target);  // nothing, or the folder: stays so
}

class CommandsReplace : public testing::TestWithParam<ReplaceCase> {};

TEST_P(CommandsReplace, AsksBeforeAChosenFileIsReplaced) {
  const ReplaceCase &c = GetParam();
  EditorRun run;
  ASSERT_TRUE(save_through_chooser(run, c));
  const std::string path = run.folder + "/" + c.target;
  const std::string before = before_save(c, run.folder);
  ASSERT_TRUE(answer_question(run, c, path));
  const bool written = c.answer == Answer::NONE || c.answer == Answer::REPLACE;
  if (written) {
    EXPECT_TRUE(wait_for_file(path, WITH_COIN));
  } else {
    EXPECT_EQ(read_file(path), before) << "a refused save wrote the file";
  }
  EXPECT_TRUE(new_asks_first(run)) << "a save through the chooser marked the level saved";
  bool unsaved = true;
  if (!written) {
    // The refused save took no path: Save writes the opened level, or asks for a name.
    ASSERT_TRUE(press_keys(run.window, "ctrl+s"));
    if (c.start == Start::OPENED) {
      EXPECT_TRUE(wait_for_file(run.folder + "/level.txt", WITH_COIN));
      unsaved = false;
    } else {
      unsigned long chooser = find_window("Save As Level");
      ASSERT_TRUE(chooser != 0 && press_keys(chooser, "Escape") && wait_for_window_gone(chooser));
    }
    EXPECT_EQ(read_file(path), before);
    EXPECT_TRUE(folder_names(run.folder + "/sub").empty());
  }
  ASSERT_TRUE(close_window(run.window));
  if (unsaved) {
    ASSERT_TRUE(let_changes_go(run));
  }
  EXPECT_EQ(wait_for_exit(run), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, CommandsReplace, testing::ValuesIn(replaceCases),
                         [](const testing::TestParamInfo<ReplaceCase> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
