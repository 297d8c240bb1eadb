// A lost X connection (the X server killed under the editor) loses no paint: the
// toolkit ends the editor, and the next start in its folder recovers the level with its
// path, the facts of its file and its view origin. A test program of its own, since the
// X server it kills is the one of its whole process.
#include "tests/commands_recovery.h"

// The right arrow of the horizontal scrollbar: one click moves the view one column.
const int RIGHT_ARROW_X = 673, RIGHT_ARROW_Y = 537;

TEST(CommandsRecoveryLostDisplay, TheNextStartRecoversEveryPaint) {
  TestFolder folder;
  const std::string level = folder.path + "/level.txt";
  std::vector<PaintedCell> paints = {{4, 3, '#'}};
  {
    EditorRun run;
    ASSERT_TRUE(start_flow_editor(run, folder.path));
    ASSERT_TRUE(new_map(run, "64", "40", false));
    ASSERT_TRUE(paint_cell(run, 4, 3, 2, "Setting tile 4,3 '#'\n"));
    ASSERT_TRUE(press_keys(run.window, "ctrl+a"));
    ASSERT_TRUE(answer_chooser(run, "Save As Level", "level.txt"));
    ASSERT_TRUE(wait_for_file(level, map_text(64, 40, paints)));
    // Scrolled one column: view cell (0, 0) is map cell (1, 0).
    ASSERT_TRUE(click(run.window, RIGHT_ARROW_X, RIGHT_ARROW_Y));
    ASSERT_TRUE(paint_cell(run, 0, 0, 2, "Setting tile 1,0 '#'\n"));
    ASSERT_TRUE(paint_cell(run, 28, 16, 2, "Setting tile 29,16 '#'\n"));
    paints.push_back({1, 0, '#'});
    paints.push_back({29, 16, '#'});
    kill_x_server();
    // The toolkit's fatal error on the lost display ends the editor with status 1.
    EXPECT_EQ(wait_for_exit(run), 1);
  }
  ASSERT_EQ(recovery_files(folder.path).size(), 1u);
  EditorRun run;
  ASSERT_TRUE(start_flow_editor(run, folder.path));
  unsigned long question = next_dialog(run);
  ASSERT_TRUE(question != 0 && press_keys(question, "Return") && wait_for_window_gone(question));
  ASSERT_TRUE(rest_pointer(run));
  // The view origin came back; Save writes the level's own file, which it knows unchanged.
  ASSERT_TRUE(paint_cell(run, 2, 2, 2, "Setting tile 3,2 '#'\n"));
  paints.push_back({3, 2, '#'});
  ASSERT_TRUE(press_keys(run.window, "ctrl+s"));
  EXPECT_TRUE(wait_for_file(level, map_text(64, 40, paints)));
  EXPECT_TRUE(wait_until([&] { return recovery_files(folder.path).empty(); }));
  ASSERT_TRUE(close_window(run.window));
  EXPECT_EQ(wait_for_exit(run), 0);
}
