// The commands never lose the level being edited: a cancelled Open, an Open of a file
// that does not open, a Save that fails, a New of a size that cannot be made, a path too
// long to keep and a save offered by New that does not happen all leave the map, its
// history and its modified mark as they were; and a new map is never saved over the
// file of the level before it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/commands_flow.h"

// An alert must open now; it is closed with Return.
static bool close_alert(EditorRun &run) {
  unsigned long alert = next_dialog(run);
  return alert != 0 && press_keys(alert, "Return") && wait_for_window_gone(alert);
}

TEST(CommandsMends, FailuresKeepTheLevelAndItsHistory) {
  // A working folder so deep that a short name in it still makes a path of over 255
  // characters; "sub/new.txt" in it stays just short of that.
  std::string base = make_test_folder();
  ASSERT_FALSE(base.empty());
  std::string folder = base + "/" + std::string(236 - base.size(), 'd');
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((folder + "/sub").c_str(), 0755), 0);
  EditorRun run;
  ASSERT_TRUE(start_flow_editor(run, folder));
  run.folder = base;  // removed with everything in it when the run ends
  const std::string path = folder + "/sub/new.txt";
  std::string console = "Loading in engine settings....\n";

  ASSERT_TRUE(new_map(run, "40", "20", false));
  ASSERT_TRUE(select_entry(run, COIN_ENTRY));
  ASSERT_TRUE(paint_cell(run, 1, 1, 1, "Setting tile 1,1 'o'\n"));
  console += "Setting tile 1,1 'o'\n";

  // A path too long for the editor is refused; nothing is saved or remembered.
  ASSERT_TRUE(press_keys(run.window, "ctrl+a"));
  unsigned long chooser = find_window("Save As Level");
  ASSERT_TRUE(chooser != 0 && answer_file_chooser(chooser, "a-name-too-long-to-keep.txt"));
  ASSERT_TRUE(close_alert(run));
  EXPECT_NE(access((folder + "/a-name-too-long-to-keep.txt").c_str(), F_OK), 0);

  // Cancelled Open: the level stays modified.
  ASSERT_TRUE(press_keys(run.window, "ctrl+o"));
  chooser = find_window("Open Level File");
  ASSERT_TRUE(chooser != 0 && press_keys(chooser, "Escape") && wait_for_window_gone(chooser));
  EXPECT_TRUE(new_asks_first(run));

  // Open of a file that is not there: the map and its mark stay, the path is kept, so
  // Save (which asks for no name now) creates that file with the map.
  ASSERT_TRUE(press_keys(run.window, "ctrl+o"));
  size_t from = run.output.size();
  // The cancel left the chooser's field at the folder, with no name in it.
  ASSERT_TRUE(answer_chooser(run, "Open Level File", "sub/new.txt"));
  ASSERT_TRUE(wait_for_output(run, "Locating map '" + path + "'\n", from));
  console += "Locating map '" + path + "'\n";
  EXPECT_TRUE(new_asks_first(run));
  ASSERT_TRUE(press_keys(run.window, "ctrl+s"));
  ASSERT_TRUE(wait_for_file(path, map_text(40, 20, {{1, 1, 'o'}})));

  // The history survived both Opens: undo takes the coin off again.
  ASSERT_TRUE(press_keys(run.window, "ctrl+z ctrl+s"));
  ASSERT_TRUE(wait_for_file(path, map_text(40, 20, {})));

  // A Save that fails says so and leaves the level modified.
  ASSERT_EQ(unlink(path.c_str()), 0);
  ASSERT_EQ(rmdir((folder + "/sub").c_str()), 0);
  ASSERT_TRUE(write_text_file(folder, "sub", "a plain file where the folder was\n"));
  ASSERT_TRUE(paint_cell(run, 2, 2, 1, "Setting tile 2,2 'o'\n"));
  console += "Setting tile 2,2 'o'\n";
  ASSERT_TRUE(press_keys(run.window, "ctrl+s"));
  ASSERT_TRUE(close_alert(run));
  EXPECT_TRUE(new_asks_first(run));

  // A New whose cells do not fit an int says so and keeps the map.
  ASSERT_TRUE(new_map(run, "100000", "100000", true));
  ASSERT_TRUE(close_alert(run));
  ASSERT_EQ(unlink((folder + "/sub").c_str()), 0);
  ASSERT_EQ(mkdir((folder + "/sub").c_str(), 0755), 0);
  ASSERT_TRUE(press_keys(run.window, "ctrl+s"));
  ASSERT_TRUE(wait_for_file(path, map_text(40, 20, {{2, 2, 'o'}})));

  ASSERT_TRUE(close_window(run.window));
  EXPECT_EQ(wait_for_exit(run), 0);
  EXPECT_EQ(run.output, console);
}

// Whether a dialog opens within a short while; for the ones that must not open.
static bool a_dialog_opens(EditorRun &run) {
  unsigned long d = next_dialog(run, 1500);
  if (d != 0) press_keys(d, "Escape");
  return d != 0;
}

// The save that New offers, cancelled at Save As or failing, ends New: no size is asked
// for, and the map, its history and its modified mark stay.
TEST(CommandsMends, NewEndsWhenTheSaveItOfferedDidNotHappen) {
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
  EXPECT_FALSE(a_dialog_opens(run)) << "New went on to the size prompts";
  EXPECT_TRUE(new_asks_first(run));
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
  EXPECT_FALSE(a_dialog_opens(run)) << "New went on to the size prompts";
  EXPECT_TRUE(new_asks_first(run));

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
TEST(CommandsMends, TheFirstSaveOfANewMapAsksForAName) {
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
  EXPECT_EQ(file_bytes(run.folder + "/level.txt"), opened);

  // Save As gave the map its file: Save now writes there without asking.
  ASSERT_TRUE(paint_cell(run, 5, 6, 2, "Setting tile 5,6 '#'\n"));
  ASSERT_TRUE(press_keys(run.window, "ctrl+s"));
  ASSERT_TRUE(wait_for_file(run.folder + "/new.txt",
                            map_text(20, 10, {{3, 4, '#'}, {5, 6, '#'}})));
  EXPECT_EQ(file_bytes(run.folder + "/level.txt"), opened);
  ASSERT_TRUE(close_window(run.window));
  EXPECT_EQ(wait_for_exit(run), 0);
}
