// Every way out of the editor asks before unsaved changes go: Escape, the window
// system's close and Quit, each met with every outcome (the state of the level and the
// answer given). Each case checks the exit status (or that the window stays and takes
// edits), and the level file. A new way or outcome is one row of its table.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <tuple>

#include "tests/commands_flow.h"

namespace {

enum class State {
  SAVED,       // level.txt opened and not changed since
  UNSAVED,     // level.txt opened and a coin painted
  SAVE_FAILS,  // as UNSAVED, with level.txt made a folder, so that no save can write it
  NO_PATH,     // a new map with a coin painted: Save asks for a name (Save As)
};
enum class Answer {
  NONE,            // no question is expected
  SAVE,            // Enter
  SAVE_FAILED,     // Enter, then Return in the alert that tells of the failed save
  SAVE_CANCELLED,  // Enter, then Escape in the Save As chooser
  SAVE_NAMED,      // Enter, then "new.txt" in the Save As chooser
  DONT_SAVE,
  ESCAPE,
  CLOSE_QUESTION,
};
enum class Disk {
  AS_OPENED,  // level.txt as the test wrote it
  WITH_COIN,  // the coin saved into `file`
  A_FOLDER,   // level.txt is still the folder
  NO_LEVEL,   // nothing but Scenery.txt in the folder
};

// A way out: how it is asked for, and the status the editor ends with by it.
struct Way {
  const char *name;  // names the cases in the test list
  bool (*ask)(EditorRun &run);
  int status;
};

// What asking to close comes to, whichever way it was asked.
struct Outcome {
  const char *name;  // names the cases in the test list
  State state;
  Answer answer;
  bool ends;         // the editor ends (with the way's status) or keeps editing
  Disk disk;
  const char *file;  // the level file checked for WITH_COIN
};

// How a failed case names its way and outcome.
void PrintTo(const Way &way, std::ostream *out) { *out << way.name; }
void PrintTo(const Outcome &outcome, std::ostream *out) { *out << outcome.name; }

bool press_escape(EditorRun &run) { return rest_pointer(run) && press_keys(run.window, "Escape"); }
bool close_main_window(EditorRun &run) { return close_window(run.window); }
bool press_quit(EditorRun &run) { return rest_pointer(run) && press_keys(run.window, "ctrl+q"); }

const Way ways[] = {
    {"Escape", press_escape, 0},
    {"CloseWindow", close_main_window, 0},
    {"Quit", press_quit, 1},
};

const Outcome outcomes[] = {
    // Nothing unsaved: no question, each way ends the editor at once.
    {"Saved", State::SAVED, Answer::NONE, true, Disk::AS_OPENED, ""},
    // Unsaved: Enter saves, then the editor ends.
    {"Save", State::UNSAVED, Answer::SAVE, true, Disk::WITH_COIN, "level.txt"},
    // Unsaved: "Don't Save" ends the editor and leaves the file as it was.
    {"DontSave", State::UNSAVED, Answer::DONT_SAVE, true, Disk::AS_OPENED, ""},
    // Unsaved: Escape on the question, or closing it, keeps editing.
    {"QuestionEscaped", State::UNSAVED, Answer::ESCAPE, false, Disk::AS_OPENED, ""},
    {"QuestionClosed", State::UNSAVED, Answer::CLOSE_QUESTION, false, Disk::AS_OPENED, ""},
    // A save that fails keeps the editor open with the level.
    {"SaveFails", State::SAVE_FAILS, Answer::SAVE_FAILED, false, Disk::A_FOLDER, ""},
    // No path yet: Save goes through Save As; cancelling it keeps the editor open.
    {"SaveAsCancelled", State::NO_PATH, Answer::SAVE_CANCELLED, false, Disk::NO_LEVEL, ""},
    // A Save As that writes lets the editor end, although it keeps the modified mark.
    {"SaveAsNamed", State::NO_PATH, Answer::SAVE_NAMED, true, Disk::WITH_COIN, "new.txt"},
};

const std::string SKY_LEVEL = map_text(30, 17, {});

bool paint_coin(EditorRun &run, int column, int row) {
  std::string line =
      "Setting tile " + std::to_string(column) + "," + std::to_string(row) + " 'o'\n";
  return select_entry(run, COIN_ENTRY) &&
         paint_cell(run, column, row, 1, line);
}

bool set_up(EditorRun &run, State state) {
  if (!start_flow_editor(run)) return false;
  if (state == State::NO_PATH) return new_map(run, "30", "17", false) && paint_coin(run, 1, 1);
  if (!write_text_file(run.folder, "level.txt", SKY_LEVEL) || !open_level(run, "level.txt") ||
      !rest_pointer(run))
    return false;
  if (state == State::SAVED) return true;
  if (!paint_coin(run, 1, 1)) return false;
  const std::string path = run.folder + "/level.txt";
  return state == State::UNSAVED || (unlink(path.c_str()) == 0 && mkdir(path.c_str(), 0755) == 0);
}

// Presses `keys` in the dialog that opens now and waits until it has closed.
bool press_in_next_dialog(EditorRun &run, const std::string &keys) {
  unsigned long d = next_dialog(run);
  return d != 0 && press_keys(d, keys) && wait_for_window_gone(d);
}

bool answer_question(EditorRun &run, Answer answer) {
  if (answer == Answer::NONE) return true;
  unsigned long question = next_dialog(run);
  if (question == 0 || !is_question(question)) return false;
  switch (answer) {
    case Answer::NONE:
      return true;
    case Answer::SAVE:
    case Answer::SAVE_FAILED:
    case Answer::SAVE_CANCELLED:
    case Answer::SAVE_NAMED:
      if (!press_keys(question, "Return") || !wait_for_window_gone(question)) return false;
      if (answer == Answer::SAVE_FAILED) return press_in_next_dialog(run, "Return");
      if (answer == Answer::SAVE_CANCELLED) return press_in_next_dialog(run, "Escape");
      if (answer == Answer::SAVE_NAMED) {
        // The editor ends as the chooser closes, so the pointer is left where it is.
        unsigned long chooser = find_window("Save As Level");
        return chooser != 0 && answer_file_chooser(chooser, "new.txt");
      }
      return true;
    case Answer::DONT_SAVE:
      return answer_dont_save(question);
    case Answer::ESCAPE:
      return press_keys(question, "Escape") && wait_for_window_gone(question);
    case Answer::CLOSE_QUESTION:
      return close_window(question) && wait_for_window_gone(question);
  }
  return false;
}

void expect_disk(const Outcome &o, const std::string &folder) {
  namespace fs = std::filesystem;
  switch (o.disk) {
    case Disk::AS_OPENED:
      EXPECT_EQ(read_file(folder + "/level.txt"), SKY_LEVEL);
      break;
    case Disk::WITH_COIN:
      EXPECT_EQ(read_file(folder + "/" + o.file), map_text(30, 17, {{1, 1, 'o'}}));
      break;
    case Disk::A_FOLDER:
      EXPECT_TRUE(fs::is_directory(folder + "/level.txt"));
      break;
    case Disk::NO_LEVEL:
      EXPECT_EQ(folder_names(folder), std::set<std::string>{"Scenery.txt"});
      break;
  }
}

// One case a way and an outcome, each with an editor of its own; a failed step ends
// that case only.
class CommandsClose : public testing::TestWithParam<std::tuple<Way, Outcome>> {};

TEST_P(CommandsClose, AsksBeforeUnsavedChangesGo) {
  const Way &way = std::get<0>(GetParam());
  const Outcome &outcome = std::get<1>(GetParam());
  EditorRun run;
  ASSERT_TRUE(set_up(run, outcome.state));
  ASSERT_TRUE(way.ask(run));
  ASSERT_TRUE(answer_question(run, outcome.answer));
  if (outcome.ends) {
    EXPECT_EQ(wait_for_exit(run), way.status);
  } else {
    // Still editing: the window is shown and takes the next stroke.
    EXPECT_TRUE(paint_coin(run, 2, 2));
    EXPECT_EQ(find_window(EDITOR_TITLE), run.window);
    EXPECT_EQ(waitpid(run.pid, nullptr, WNOHANG), 0);
  }
  expect_disk(outcome, run.folder);
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, CommandsClose,
                         testing::Combine(testing::ValuesIn(ways), testing::ValuesIn(outcomes)),
                         [](const testing::TestParamInfo<CommandsClose::ParamType> &info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
