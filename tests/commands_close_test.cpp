// Every way out of the editor asks before unsaved changes go: Escape, the window
// system's close and Quit, by the answer given and by the state of the level. Each case
// checks the exit status (or that the window stays and takes edits), and the level file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/commands_flow.h"

namespace {

enum class Way { ESCAPE, CLOSE_WINDOW, QUIT };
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
const int STAYS = -1;  // the status of a case whose editor keeps running

struct CloseCase {
  const char *description;
  Way way;
  State state;
  Answer answer;
  int status;
  Disk disk;
  const char *file;  // the level file checked for WITH_COIN
};

const CloseCase closeCases[] = {
    // Nothing unsaved: no question, each way ends the editor at once.
    {"Escape, saved", Way::ESCAPE, State::SAVED, Answer::NONE, 0, Disk::AS_OPENED, ""},
    {"close, saved", Way::CLOSE_WINDOW, State::SAVED, Answer::NONE, 0, Disk::AS_OPENED, ""},
    {"Quit, saved", Way::QUIT, State::SAVED, Answer::NONE, 1, Disk::AS_OPENED, ""},
    // Unsaved: Enter saves, then the editor ends.
    {"Escape, Save", Way::ESCAPE, State::UNSAVED, Answer::SAVE, 0, Disk::WITH_COIN,
     "level.txt"},
    {"close, Save", Way::CLOSE_WINDOW, State::UNSAVED, Answer::SAVE, 0, Disk::WITH_COIN,
     "level.txt"},
    {"Quit, Save", Way::QUIT, State::UNSAVED, Answer::SAVE, 1, Disk::WITH_COIN, "level.txt"},
    // Unsaved: "Don't Save" ends the editor and leaves the file as it was.
    {"Escape, Don't Save", Way::ESCAPE, State::UNSAVED, Answer::DONT_SAVE, 0, Disk::AS_OPENED,
     ""},
    {"close, Don't Save", Way::CLOSE_WINDOW, State::UNSAVED, Answer::DONT_SAVE, 0,
     Disk::AS_OPENED, ""},
    {"Quit, Don't Save", Way::QUIT, State::UNSAVED, Answer::DONT_SAVE, 1, Disk::AS_OPENED, ""},
    // Unsaved: Escape on the question, or closing it, keeps editing.
    {"Escape, question escaped", Way::ESCAPE, State::UNSAVED, Answer::ESCAPE, STAYS,
     Disk::AS_OPENED, ""},
    {"close, question escaped", Way::CLOSE_WINDOW, State::UNSAVED, Answer::ESCAPE, STAYS,
     Disk::AS_OPENED, ""},
    {"Quit, question escaped", Way::QUIT, State::UNSAVED, Answer::ESCAPE, STAYS,
     Disk::AS_OPENED, ""},
    {"Escape, question closed", Way::ESCAPE, State::UNSAVED, Answer::CLOSE_QUESTION, STAYS,
     Disk::AS_OPENED, ""},
    {"close, question closed", Way::CLOSE_WINDOW, State::UNSAVED, Answer::CLOSE_QUESTION,
     STAYS, Disk::AS_OPENED, ""},
    {"Quit, question closed", Way::QUIT, State::UNSAVED, Answer::CLOSE_QUESTION, STAYS,
     Disk::AS_OPENED, ""},
    // A save that fails keeps the editor open with the level.
    {"Escape, Save fails", Way::ESCAPE, State::SAVE_FAILS, Answer::SAVE_FAILED, STAYS, Disk::A_FOLDER,
     ""},
    {"close, Save fails", Way::CLOSE_WINDOW, State::SAVE_FAILS, Answer::SAVE_FAILED, STAYS,
     Disk::A_FOLDER, ""},
    {"Quit, Save fails", Way::QUIT, State::SAVE_FAILS, Answer::SAVE_FAILED, STAYS, Disk::A_FOLDER, ""},
    // No path yet: Save goes through Save As; cancelling it keeps the editor open.
    {"Escape, Save As cancelled", Way::ESCAPE, State::NO_PATH, Answer::SAVE_CANCELLED, STAYS,
     Disk::NO_LEVEL, ""},
    {"close, Save As cancelled", Way::CLOSE_WINDOW, State::NO_PATH, Answer::SAVE_CANCELLED,
     STAYS, Disk::NO_LEVEL, ""},
    {"Quit, Save As cancelled", Way::QUIT, State::NO_PATH, Answer::SAVE_CANCELLED, STAYS,
     Disk::NO_LEVEL, ""},
    // A Save As that writes lets the editor end, although it keeps the modified mark.
    {"close, Save As named", Way::CLOSE_WINDOW, State::NO_PATH, Answer::SAVE_NAMED, 0,
     Disk::WITH_COIN, "new.txt"},
    {"Quit, Save As named", Way::QUIT, State::NO_PATH, Answer::SAVE_NAMED, 1, Disk::WITH_COIN,
     "new.txt"},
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

bool ask_to_close(EditorRun &run, Way way) {
  switch (way) {
    case Way::ESCAPE:
      return rest_pointer(run) && press_keys(run.window, "Escape");
    case Way::CLOSE_WINDOW:
      return close_window(run.window);
    case Way::QUIT:
      return rest_pointer(run) && press_keys(run.window, "ctrl+q");
  }
  return false;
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

void expect_disk(const CloseCase &c, const std::string &folder) {
  namespace fs = std::filesystem;
  switch (c.disk) {
    case Disk::AS_OPENED:
      EXPECT_EQ(read_file(folder + "/level.txt"), SKY_LEVEL);
      break;
    case Disk::WITH_COIN:
      EXPECT_EQ(read_file(folder + "/" + c.file), map_text(30, 17, {{1, 1, 'o'}}));
      break;
    case Disk::A_FOLDER:
      EXPECT_TRUE(fs::is_directory(folder + "/level.txt"));
      break;
    case Disk::NO_LEVEL:
      EXPECT_EQ(folder_names(folder), std::set<std::string>{"Scenery.txt"});
      break;
  }
}

// One case from start to end; a failed step ends this case only.
void run_case(const CloseCase &c) {
  EditorRun run;
  ASSERT_TRUE(set_up(run, c.state));
  ASSERT_TRUE(ask_to_close(run, c.way));
  ASSERT_TRUE(answer_question(run, c.answer));
  if (c.status == STAYS) {
    // Still editing: the window is shown and takes the next stroke.
    EXPECT_TRUE(paint_coin(run, 2, 2));
    EXPECT_EQ(find_window(EDITOR_TITLE), run.window);
    EXPECT_EQ(waitpid(run.pid, nullptr, WNOHANG), 0);
  } else {
    EXPECT_EQ(wait_for_exit(run), c.status);
  }
  expect_disk(c, run.folder);
}

TEST(CommandsClose, EveryWayOutAsksBeforeUnsavedChangesGo) {
  for (const CloseCase &c : closeCases) {
    SCOPED_TRACE(c.description);
    run_case(c);
  }
}

}  // namespace
