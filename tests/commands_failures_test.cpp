// The commands never lose the level being edited: a path too long to keep, a cancelled
// Open, an Open of a file that does not open, a New of a size that cannot be made, a
// Save into a folder that became a plain file, a Save past a file-size limit and a save
// offered by New that does not happen each leave the map, its history and its modified
// mark as they were, with an alert where something was refused; and a new map is never
// saved over the file of the level before it.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "tests/commands_flow.h"

namespace {

// An editor in a working folder so deep that a short name in it still makes a path of
// over 255 characters ("sub/new.txt" in it stays just short of that), with a coin
// painted on a new 40 x 20 map: a level with unsaved changes and no path.
struct DeepFolderEditor {
  TestFolder top;
  std::string folder = top.path + "/" + std::string(236 - top.path.size(), 'd');
  std::string path = folder + "/sub/new.txt";
  std::string console = "Loading in engine settings....\nSetting tile 1,1 'o'\n";
  EditorRun run;
};

bool start_deep(DeepFolderEditor &e) {
  return !e.top.path.empty() && mkdir(e.folder.c_str(), 0755) == 0 &&
         mkdir((e.folder + "/sub").c_str(), 0755) == 0 && start_flow_editor(e.run, e.folder) &&
         new_map(e.run, "40", "20", false) && select_entry(e.run, COIN_ENTRY) &&
         paint_cell(e.run, 1, 1, 1, "Setting tile 1,1 'o'\n");
}

bool escape_chooser(const std::string &title) {
  unsigned long chooser = find_window(title);
  return chooser != 0 && press_keys(chooser, "Escape") && wait_for_window_gone(chooser);
}

// Save As of a name that makes the path too long: refused with an alert, nothing
// written, and no path kept.
bool save_as_too_long(DeepFolderEditor &e) {
  const std::string name = "a-name-too-long-to-keep.txt";
  unsigned long chooser = 0;
  return press_keys(e.run.window, "ctrl+a") && (chooser = find_window("Save As Level")) != 0 &&
         answer_file_chooser(chooser, name) && close_alert(e.run) &&
         access((e.folder + "/" + name).c_str(), F_OK) != 0;
}

// Open, its chooser cancelled.
bool cancel_open(DeepFolderEditor &e) {
  return press_keys(e.run.window, "ctrl+o") && let_changes_go(e.run) &&
         escape_chooser("Open Level File");
}

// Open of "sub/new.txt", which is not there: the path is kept, so that Save creates it.
bool open_missing_file(DeepFolderEditor &e) {
  if (!press_keys(e.run.window, "ctrl+o") || !let_changes_go(e.run)) return false;
  const std::string line = "Locating map '" + e.path + "'\n";
  size_t from = e.run.output.size();
  e.console += line;
  return answer_chooser(e.run, "Open Level File", "sub/new.txt") &&
         wait_for_output(e.run, line, from);
}

struct FailureCase {
  const char *name;                      // names the case in the test list
  bool (*fail)(DeepFolderEditor &e);
  bool keepsPath;                        // Save then writes e.path without asking
  const char *lastName;                  // the name the Save As chooser holds, if it asks
};

const FailureCase failureCases[] = {
    {"SaveAsOfATooLongPath", save_as_too_long, false, "a-name-too-long-to-keep.txt"},
    {"CancelledOpen", cancel_open, false, ""},
    {"OpenOfAMissingFile", open_missing_file, true, ""},
};

void PrintTo(const FailureCase &c, std::ostream *out) { *out << c.name; }

class CommandsFailureCases : public testing::TestWithParam<FailureCase> {};

// After the failure the level is still modified, Save writes the coin, and the history
// still takes it off again.
TEST_P(CommandsFailureCases, KeepTheLevelAndItsHistory) {
  const FailureCase &c = GetParam();
  DeepFolderEditor e;
  ASSERT_TRUE(start_deep(e));
  ASSERT_TRUE(c.fail(e));
  EXPECT_TRUE(new_asks_first(e.run)) << "the level no longer counts as modified";
  ASSERT_TRUE(press_keys(e.run.window, "ctrl+s"));
  if (!c.keepsPath) {
    ASSERT_TRUE(answer_chooser(e.run, "Save As Level", "sub/new.txt", c.lastName));
  }
  ASSERT_TRUE(wait_for_file(e.path, map_text(40, 20, {{1, 1, 'o'}})));
  ASSERT_TRUE(press_keys(e.run.window, "ctrl+z ctrl+s"));
  ASSERT_TRUE(wait_for_file(e.path, map_text(40, 20, {})));
  EXPECT_FALSE(new_asks_first(e.run)) << "a Save that worked marks the level saved";
  ASSERT_TRUE(close_window(e.run.window));
  EXPECT_EQ(wait_for_exit(e.run), 0);
  EXPECT_EQ(e.run.output, e.console);
}

INSTANTIATE_TEST_SUITE_P(Failures, CommandsFailureCases, testing::ValuesIn(failureCases),
                         [](const testing::TestParamInfo<FailureCase> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace

// The save that New offers, cancelled at Save As or failing, ends New: no size is asked
// for, and the map, its history and its modified mark stay.
TEST(CommandsFailures, NewEndsWhenTheSaveItOfferedDidNotHappen) {
  EditorRun run;
  ASSERT_TRUE(start_flow_editor(run));
  const std::string path = run.folder + "/level.txt";
  ASSERT_TRUE(new_map(run, "30", "17", false));
  ASSERT_TRUE(select_entry(run, COIN_ENTRY));
  ASSERT_TRUE(paint_cell(run, 1, 1, 1, "Setting tile 1,1 'o'\n"));

  // No path yet: "Yes" opens Save As, which is cancelled.
  ASSERT_TRUE(press_keys(run.window, "ctrl+n"));
  unsigned long question = next_dialog(run);
  ASSERT_TRUE(is_question(question) && press_keys(question, "Return") &&
              wait_for_window_gone(question));
  unsigned long chooser = find_window("Save As Level");
  ASSERT_TRUE(chooser != 0 && press_keys(chooser, "Escape") && wait_for_window_gone(chooser));
  // Had New gone on, its width prompt would be the next dialog, not the question.
  EXPECT_TRUE(new_asks_first(run)) << "New went on to the size prompts";
  ASSERT_TRUE(press_keys(run.window, "ctrl+a"));
  ASSERT_TRUE(answer_chooser(run, "Save As Level", "level.txt"));
  ASSERT_TRUE(wait_for_file(path, map_text(30, 17, {{1, 1, 'o'}})));

  // A path whose save fails: "Yes" shows the failure, and New ends there. Ground, so
  // that undo takes it off alone.
  ASSERT_TRUE(paint_cell(run, 2, 2, 2, "Setting tile 2,2 '#'\n"));
  ASSERT_EQ(unlink(path.c_str()), 0);
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  ASSERT_TRUE(press_keys(run.window, "ctrl+n"));
  question = next_dialog(run);
  ASSERT_TRUE(is_question(question) && press_keys(question, "Return") &&
              wait_for_window_gone(question));
  ASSERT_TRUE(close_alert(run));
  // Had New gone on, its width prompt would be the next dialog, not the question.
  EXPECT_TRUE(new_asks_first(run)) << "New went on to the size prompts";

  // The coin and the ground are still in the map, and the history still takes the
  // ground off again.
  ASSERT_EQ(rmdir(path.c_str()), 0);
  ASSERT_TRUE(press_keys(run.window, "ctrl+s"));
  ASSERT_TRUE(wait_for_file(path, map_text(30, 17, {{1, 1, 'o'}, {2, 2, '#'}})));
  ASSERT_TRUE(press_keys(run.window, "ctrl+z ctrl+s"));
  ASSERT_TRUE(wait_for_file(path, map_text(30, 17, {{1, 1, 'o'}})));
  ASSERT_TRUE(close_window(run.window));
  EXPECT_EQ(wait_for_exit(run), 0);
}

// A new map belongs to no file: its first Save asks for a name instead of writing over
// the level that was open before it.
TEST(CommandsFailures, TheFirstSaveOfANewMapAsksForAName) {
  EditorRun run;
  ASSERT_TRUE(start_flow_editor(run));
  const std::string opened = map_text(30, 17, {{1, 1, 'o'}});
  ASSERT_TRUE(write_text_file(run.folder, "level.txt", opened));
  ASSERT_TRUE(open_level(run, "level.txt") && rest_pointer(run));

  ASSERT_TRUE(new_map(run, "20", "10", false));
  ASSERT_TRUE(paint_cell(run, 3, 4, 2, "Setting tile 3,4 '#'\n"));
  ASSERT_TRUE(press_keys(run.window, "ctrl+s"));
  ASSERT_TRUE(answer_chooser(run, "Save As Level", "new.txt", "level.txt"));
  ASSERT_TRUE(wait_for_file(run.folder + "/new.txt", map_text(20, 10, {{3, 4, '#'}})));
  EXPECT_EQ(read_file(run.folder + "/level.txt"), opened);

  // Save As gave the map its file: Save now writes there without asking.
  ASSERT_TRUE(paint_cell(run, 5, 6, 2, "Setting tile 5,6 '#'\n"));
  ASSERT_TRUE(press_keys(run.window, "ctrl+s"));
  ASSERT_TRUE(wait_for_file(run.folder + "/new.txt",
                            map_text(20, 10, {{3, 4, '#'}, {5, 6, '#'}})));
  EXPECT_EQ(read_file(run.folder + "/level.txt"), opened);
  ASSERT_TRUE(close_window(run.window));
  EXPECT_EQ(wait_for_exit(run), 0);
}

// New refuses sizes whose cells do not fit an int with an alert, and keeps the map, its
// history and its modified mark.
TEST(CommandsFailures, NewRefusesSizesItCannotMakeAndKeepsTheMap) {
  EditorRun run;
  ASSERT_TRUE(start_with_ground(run, "40", "20", 3, 2));
  const struct {
    const char *width, *height;
  } sizes[] = {{"100000", "100000"}, {"2147483647", "2"}};
  for (const auto &size : sizes) {
    SCOPED_TRACE(std::string(size.width) + " x " + size.height);
    ASSERT_TRUE(new_map(run, size.width, size.height, true));
    ASSERT_TRUE(close_alert(run));
  }
  // The painted 40 x 20 map is still the one in memory, with its history and mark.
  const std::string path = run.folder + "/level.txt";
  ASSERT_TRUE(press_keys(run.window, "ctrl+a"));
  ASSERT_TRUE(answer_chooser(run, "Save As Level", "level.txt"));
  EXPECT_TRUE(wait_for_file(path, map_text(40, 20, {{3, 2, '#'}})));
  EXPECT_TRUE(new_asks_first(run)) << "Save As keeps the level modified";
  ASSERT_TRUE(press_keys(run.window, "ctrl+z ctrl+s"));
  EXPECT_TRUE(wait_for_file(path, map_text(40, 20, {}))) << "the undo history survived";
  EXPECT_FALSE(new_asks_first(run)) << "a Save that worked marks the level saved";
  ASSERT_TRUE(close_window(run.window));
  EXPECT_EQ(wait_for_exit(run), 0);
}

// A Save into a folder that was moved away and replaced by a plain file of its name
// alerts, touches neither that file nor the level where it was, and leaves the level
// modified; once the folder is back, Save writes the map as it was painted.
TEST(CommandsFailures, ASaveIntoAFolderThatBecameAPlainFileKeepsTheLevelUnsaved) {
  TestFolder top;
  const std::string sub = top.path + "/sub", moved = top.path + "/moved";
  ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
  EditorRun run;
  ASSERT_TRUE(start_with_ground(run, "40", "20", 3, 2, sub));
  ASSERT_TRUE(press_keys(run.window, "ctrl+a"));
  ASSERT_TRUE(answer_chooser(run, "Save As Level", "level.txt"));
  ASSERT_TRUE(wait_for_file(sub + "/level.txt", map_text(40, 20, {{3, 2, '#'}})));
  ASSERT_TRUE(press_keys(run.window, "ctrl+s"));
  ASSERT_FALSE(new_asks_first(run));
  ASSERT_TRUE(paint_cell(run, 5, 6, 2, "Setting tile 5,6 '#'\n"));

  ASSERT_EQ(rename(sub.c_str(), moved.c_str()), 0);
  write_file(sub, "a plain file\n");
  ASSERT_TRUE(press_keys(run.window, "ctrl+s"));
  ASSERT_TRUE(close_alert(run));
  EXPECT_EQ(read_file(sub), "a plain file\n");
  EXPECT_EQ(read_file(moved + "/level.txt"), map_text(40, 20, {{3, 2, '#'}}));
  EXPECT_TRUE(new_asks_first(run)) << "the failed Save marked the level saved";

  ASSERT_EQ(unlink(sub.c_str()), 0);
  ASSERT_EQ(rename(moved.c_str(), sub.c_str()), 0);
  ASSERT_TRUE(press_keys(run.window, "ctrl+s"));
  EXPECT_TRUE(wait_for_file(sub + "/level.txt", map_text(40, 20, {{3, 2, '#'}, {5, 6, '#'}})));
  ASSERT_TRUE(close_window(run.window));
  EXPECT_EQ(wait_for_exit(run), 0);
}

// A file-size limit of 1000 bytes is set on the running editor, as `ulimit -f` sets it
// for a shell's programs; the 64 x 40 level (2,600 bytes) saved as "level.txt" over a
// 30 x 17 one (Replace answered) then passes the limit part way. The editor ignores
// SIGXFSZ itself, so the write fails as on a full disk: an alert gives the reason, the
// old level and the map stay, and no temporary file is left.
TEST(CommandsFailures, ASavePastAFileSizeLimitAlertsAndKeepsTheOldFile) {
  EditorRun run;
  ASSERT_TRUE(start_with_ground(run, "64", "40", 3, 2));
  const std::string old = map_text(30, 17, {{1, 1, '#'}});
  write_file(run.folder + "/level.txt", old);
  rlimit limit;
  ASSERT_EQ(prlimit(run.pid, RLIMIT_FSIZE, nullptr, &limit), 0);
  limit.rlim_cur = 1000;
  ASSERT_EQ(prlimit(run.pid, RLIMIT_FSIZE, &limit, nullptr), 0);
  ASSERT_TRUE(press_keys(run.window, "ctrl+a"));
  ASSERT_TRUE(answer_chooser(run, "Save As Level", "level.txt"));
  ASSERT_TRUE(answer_replace(run, replace_question(run.folder + "/level.txt")));
  ASSERT_TRUE(close_alert_showing(
      run, naming("The level could not be saved to ", run.folder + "/level.txt", "") +
               "\nFile too large.\nIt still counts as unsaved."));
  EXPECT_EQ(read_file(run.folder + "/level.txt"), old);
  EXPECT_EQ(folder_names(run.folder), (std::set<std::string>{"Scenery.txt", "level.txt"}))
      << "a part-written file was left";
  EXPECT_TRUE(new_asks_first(run));
  ASSERT_TRUE(close_window(run.window));
  ASSERT_TRUE(answer_dont_save(next_dialog(run))) << "no question";
  EXPECT_EQ(wait_for_exit(run), 0);
}

// In a folder that everyone may write to (sticky, as /tmp), a Save As onto a name where
// another user planted a link to a file of the saver's is refused with an alert that
// says why: the file and the link stay, and the level stays unsaved. A FIFO at the name
// the temporary file once had stalls nothing: the next Save As writes the level at once.
TEST(CommandsFailures, ASaveInASharedFolderFollowsNoOtherUsersLinkAndWaitsForNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "planting another user's link needs root";
  TestFolder top;
  const std::string shared = top.path + "/shared", mine = top.path + "/mine.txt";
  ASSERT_EQ(chmod(top.path.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  write_file(mine, "the saver's file\n");
  ASSERT_EQ(symlink("../mine.txt", (shared + "/page.txt").c_str()), 0);
  ASSERT_EQ(lchown((shared + "/page.txt").c_str(), 47102, 47102), 0);
  ASSERT_EQ(mkfifo((shared + "/.level.txt.unfinished-save").c_str(), 0666), 0);
  EditorRun run;
  ASSERT_TRUE(start_with_ground(run, "40", "20", 3, 2, shared));

  ASSERT_TRUE(press_keys(run.window, "ctrl+a"));
  ASSERT_TRUE(answer_chooser(run, "Save As Level", "page.txt"));
  ASSERT_TRUE(close_alert_showing(
      run, naming("The level could not be saved to ", shared + "/page.txt", "") +
               "\nA link owned by another user in a shared folder is not followed.\n"
               "It still counts as unsaved."));
  EXPECT_EQ(read_file(mine), "the saver's file\n");
  char text[64] = "";
  EXPECT_EQ(readlink((shared + "/page.txt").c_str(), text, sizeof text), 11);
  EXPECT_STREQ(text, "../mine.txt");
  EXPECT_TRUE(new_asks_first(run)) << "the refused Save marked the level saved";

  ASSERT_TRUE(press_keys(run.window, "ctrl+a"));
  ASSERT_TRUE(answer_chooser(run, "Save As Level", "level.txt", "page.txt"));
  EXPECT_TRUE(wait_for_file(shared + "/level.txt", map_text(40, 20, {{3, 2, '#'}})));
  ASSERT_TRUE(close_window(run.window));
  ASSERT_TRUE(answer_dont_save(next_dialog(run))) << "no question";
  EXPECT_EQ(wait_for_exit(run), 0);
}
