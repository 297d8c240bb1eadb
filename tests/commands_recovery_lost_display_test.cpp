// A lost X connection (the X server killed under the editor) loses no paint: the
// toolkit ends the editor, and the next start in its folder recovers the level. A test
// program of its own, since the X server it kills is the one of its whole process.
#include "tests/commands_recovery.h"

TEST(CommandsRecoveryLostDisplay, TheNextStartRecoversEveryPaint) {
  TestFolder folder;
  const std::vector<PaintedCell> paints = {{4, 3, '#'}, {5, 3, '#'}, {29, 16, '#'}};
  {
    EditorRun run;
    ASSERT_TRUE(start_in(run, folder.path));
    ASSERT_TRUE(new_map(run, "30", "17", false));
    for (const PaintedCell &p : paints)
      ASSERT_TRUE(paint_cell(run, p.column, p.row, 2,
                             "Setting tile " + std::to_string(p.column) + "," +
                                 std::to_string(p.row) + " '#'\n"));
    kill_x_server();
    // The toolkit's fatal error on the lost display ends the editor with status 1.
    EXPECT_EQ(wait_for_exit(run), 1);
  }
  ASSERT_EQ(recovery_files(folder.path).size(), 1u);
  EditorRun run;
  ASSERT_TRUE(start_in(run, folder.path));
  unsigned long question = next_dialog(run);
  ASSERT_TRUE(question != 0 && press_keys(question, "Return") && wait_for_window_gone(question));
  ASSERT_TRUE(rest_pointer(run) && press_keys(run.window, "ctrl+a"));
  ASSERT_TRUE(answer_chooser(run, "Save As Level", "out.txt"));
  EXPECT_TRUE(wait_for_file(folder.path + "/out.txt", map_text(30, 17, paints)));
  ASSERT_TRUE(close_window(run.window) && let_changes_go(run));
  EXPECT_EQ(wait_for_exit(run), 0);
  EXPECT_TRUE(recovery_files(folder.path).empty());
}
