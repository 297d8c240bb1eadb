// The harness's dialog helpers against the toolkit's real dialogs, opened by a probe
// program: what the helper types must be exactly what the dialog hands back.
#include <gtest/gtest.h>

#include <string>

#include "tests/gui/harness.h"

static const std::string probe = std::string(TARNBY_PROBE);

// What the probe opens, how the helper answers it, and what the probe then prints (the
// probe's working folder stands for FOLDER).
struct DialogCase {
  const char *description;
  const char *dialog;
  bool (*answer)(unsigned long dialog);
  std::string printed;
};

const DialogCase DIALOG_CASES[] = {
    {"the input prompt's default is replaced", "input",
     [](unsigned long d) { return answer_input_dialog(d, "level two"); }, "level two\n"},
    {"the file chooser takes a name in the working folder", "file",
     [](unsigned long d) { return answer_file_chooser(d, "new.txt"); }, "FOLDER/new.txt\n"},
    {"Escape cancels the input prompt", "input",
     [](unsigned long d) { return press_keys(d, "Escape"); }, "(cancelled)\n"},
};

TEST(DialogHelpers, AnswerTheToolkitsDialogsAsTyped) {
  for (const DialogCase &c : DIALOG_CASES) {
    SCOPED_TRACE(c.description);
    EditorRun run;
    const std::string folder = scratch_folder(run);
    ASSERT_TRUE(launch_program(run, probe, folder, {c.dialog}));
    unsigned long dialog = wait_for_new_window({});
    ASSERT_NE(dialog, 0ul);
    ASSERT_TRUE(c.answer(dialog));
    EXPECT_EQ(wait_for_exit(run), 0);
    std::string printed = c.printed;
    if (printed.compare(0, 6, "FOLDER") == 0) printed.replace(0, 6, folder);
    EXPECT_EQ(run.output, printed);
  }
}
