// The harness's dialog helpers against the toolkit's real dialogs, opened by a probe
// program: what the helper types must be exactly what the dialog hands back.
#include <gtest/gtest.h>

#include <string>

#include "tests/gui/harness.h"

static const std::string probe = std::string(TARNBY_PROBE);

TEST(DialogHelpers, AnswerTheInputPromptReplacingItsDefault) {
  EditorRun run;
  ASSERT_TRUE(launch_program(run, probe, make_test_folder(), {"input"}));
  unsigned long dialog = wait_for_new_window({});
  ASSERT_NE(dialog, 0ul);
  ASSERT_TRUE(answer_input_dialog(dialog, "level two"));
  EXPECT_EQ(wait_for_exit(run), 0);
  EXPECT_EQ(run.output, "level two\n");
}

TEST(DialogHelpers, AnswerTheFileChooserWithANameInTheWorkingFolder) {
  EditorRun run;
  std::string folder = make_test_folder();
  ASSERT_TRUE(launch_program(run, probe, folder, {"file"}));
  unsigned long chooser = wait_for_new_window({});
  ASSERT_NE(chooser, 0ul);
  ASSERT_TRUE(answer_file_chooser(chooser, "new.txt"));
  EXPECT_EQ(wait_for_exit(run), 0);
  EXPECT_EQ(run.output, folder + "/new.txt\n");
}

TEST(DialogHelpers, EscapeCancelsTheInputPrompt) {
  EditorRun run;
  ASSERT_TRUE(launch_program(run, probe, make_test_folder(), {"input"}));
  unsigned long dialog = wait_for_new_window({});
  ASSERT_NE(dialog, 0ul);
  ASSERT_TRUE(press_keys(dialog, "Escape"));
  EXPECT_EQ(wait_for_exit(run), 0);
  EXPECT_EQ(run.output, "(cancelled)\n");
}
