// What the real editor does when something outside it acts on the level file: another
// program changes or removes it after Open, it holds more than the 30 x 17 cells the
// editor reads, or it is there but this user may not read it.
#include <sys/stat.h>
#include <unistd.h>

#include "level/level.h"
#include "tests/commands_flow.h"

namespace {

const char *const CHANGED_CANCEL = "Cancel", *const CHANGED_SAVE_AS = "Save As...",
                  *const CHANGED_OVERWRITE = "Overwrite";

// Paints ground at view cell (column, row) and presses Ctrl+S; the question that must
// open then, checked against `shown`.
unsigned long save_asks(EditorRun &run, int column, int row, const ShownDialog &shown) {
  const std::string line =
      "Setting tile " + std::to_string(column) + "," + std::to_string(row) + " '#'\n";
  if (!paint_cell(run, column, row, 2, line) || !press_keys(run.window, "ctrl+s")) return 0;
  unsigned long question = next_dialog(run);
  if (question == 0 || !dialog_shows(question, shown.pixels)) {
    fprintf(stderr, "outside change test: not the question expected\n");
    return 0;
  }
  return question;
}

// Another program writes `text` to `path` while the level has unsaved changes: the
// question about it opens at once, and Enter keeps the changes made here.
bool change_keeping_mine(EditorRun &run, const std::string &path, const std::string &text) {
  write_file(path, text);
  return keep_mine_when_asked(run, path);
}

// The whole console of an Open of a file whose top-left 30 x 17 cells are sky.
std::string sky_open_console(const std::string &path) {
  return flow_open_console(path, map_text(30, 17, {}));
}

}  // namespace

// A Save over a file that another program changed since Open or the last Save, while
// the changes made here were kept, asks first, and each answer does what it says; one
// that was removed is written again; the save that closing offers asks the same.
TEST(CommandsOutsideChange, ASaveOverAFileChangedOnDiskAsks) {
  EditorRun run;
  ASSERT_TRUE(start_flow_editor(run));
  const std::string level = run.folder + "/level.txt", copy = run.folder + "/copy.txt";
  ASSERT_TRUE(write_text_file(run.folder, "level.txt", map_text(30, 17, {})));
  ASSERT_TRUE(open_level(run, "level.txt") && rest_pointer(run));
  // The same size, so that only the time and the bytes tell.
  const std::string outside = map_text(30, 17, {{9, 9, 'o'}});
  ASSERT_TRUE(paint_cell(run, 0, 1, 2, "Setting tile 0,1 '#'\n"));
  ASSERT_TRUE(change_keeping_mine(run, level, outside));

  // Cancel: nothing written, the level still unsaved.
  unsigned long question = save_asks(run, 1, 1, changed_on_disk_question(level));
  ASSERT_NE(question, 0ul);
  ASSERT_TRUE(press_keys(question, "Escape") && wait_for_window_gone(question));
  EXPECT_TRUE(new_asks_first(run));
  EXPECT_EQ(read_file(level), outside);

  // Save As..., which Enter chooses: the map goes to another file, the changed one stays.
  question = save_asks(run, 2, 1, changed_on_disk_question(level));
  ASSERT_NE(question, 0ul);
  ASSERT_TRUE(press_keys(question, "Return") && wait_for_window_gone(question));
  ASSERT_TRUE(answer_chooser(run, "Save As Level", "copy.txt", "level.txt"));
  EXPECT_TRUE(wait_for_file(copy, map_text(30, 17, {{0, 1, '#'}, {1, 1, '#'}, {2, 1, '#'}})));
  EXPECT_EQ(read_file(level), outside);

  // Overwrite: the outside change to the file now saved goes.
  ASSERT_TRUE(change_keeping_mine(run, copy, outside));
  const ShownDialog shown = changed_on_disk_question(copy);
  question = save_asks(run, 3, 1, shown);
  ASSERT_NE(question, 0ul);
  ASSERT_TRUE(click_answer(question, shown, CHANGED_OVERWRITE));
  EXPECT_TRUE(
      wait_for_file(copy, map_text(30, 17, {{0, 1, '#'}, {1, 1, '#'}, {2, 1, '#'}, {3, 1, '#'}})));
  EXPECT_FALSE(new_asks_first(run));

  // Removed: written again without a word.
  ASSERT_EQ(unlink(copy.c_str()), 0);
  ASSERT_TRUE(paint_cell(run, 4, 1, 2, "Setting tile 4,1 '#'\n"));
  ASSERT_TRUE(press_keys(run.window, "ctrl+s"));
  EXPECT_TRUE(wait_for_file(
      copy, map_text(30, 17, {{0, 1, '#'}, {1, 1, '#'}, {2, 1, '#'}, {3, 1, '#'}, {4, 1, '#'}})));

  // The save that closing offers: the same question, whose Cancel keeps the editor.
  ASSERT_TRUE(paint_cell(run, 5, 1, 2, "Setting tile 5,1 '#'\n"));
  ASSERT_TRUE(change_keeping_mine(run, copy, outside));
  ASSERT_TRUE(close_window(run.window));
  unsigned long unsaved = next_dialog(run);
  ASSERT_TRUE(unsaved != 0 && press_keys(unsaved, "Return") && wait_for_window_gone(unsaved));
  question = next_dialog(run);
  ASSERT_TRUE(question != 0 && dialog_shows(question, shown.pixels));
  ASSERT_TRUE(press_keys(question, "Escape") && wait_for_window_gone(question));
  EXPECT_EQ(read_file(copy), outside);
  EXPECT_TRUE(new_asks_first(run)) << "the editor closed or the level counts as saved";
  ASSERT_TRUE(close_window(run.window) && let_changes_go(run));
  EXPECT_EQ(wait_for_exit(run), 0);
}

// A file of 40 x 20 cells: Open reads its top-left 30 x 17 with the usual console lines
// and then says what it holds; a Save over it asks before cutting it, once.
TEST(CommandsOutsideChange, AFileLargerThanTheMapIsCutOnlyWhenTheUserSaysSo) {
  EditorRun run;
  ASSERT_TRUE(start_flow_editor(run));
  const std::string path = run.folder + "/big.txt";
  const std::string big = map_text(40, 20, {{35, 18, '#'}});
  ASSERT_TRUE(write_text_file(run.folder, "big.txt", big));
  size_t from = run.output.size();
  ASSERT_TRUE(press_keys(run.window, "ctrl+o"));
  ASSERT_TRUE(answer_chooser(run, "Open Level File", "big.txt"));
  ASSERT_TRUE(close_alert_showing(
      run, naming("", path, " holds 40 columns and 20 rows") +
               "\nThe editor shows and saves only its top-left 30 x 17 cells."));
  ASSERT_TRUE(wait_for_output(run, "Loaded map\n", from));
  EXPECT_EQ(run.output.substr(from), sky_open_console(path));

  const ShownDialog cut = question_showing(
      naming("", path, " holds 40 columns and 20 rows") +
          "\nThe map holds 30 x 17; saving cuts the rest of the file off.",
      "Cancel", "Save As...", "Cut and save");
  unsigned long question = save_asks(run, 1, 1, cut);
  ASSERT_NE(question, 0ul);
  ASSERT_TRUE(press_keys(question, "Escape") && wait_for_window_gone(question));
  EXPECT_EQ(read_file(path), big);
  question = save_asks(run, 2, 1, cut);
  ASSERT_NE(question, 0ul);
  ASSERT_TRUE(click_answer(question, cut, "Cut and save"));
  EXPECT_TRUE(wait_for_file(path, map_text(30, 17, {{1, 1, '#'}, {2, 1, '#'}})));
  // Cut once: the next Save writes at once.
  ASSERT_TRUE(paint_cell(run, 3, 1, 2, "Setting tile 3,1 '#'\n"));
  ASSERT_TRUE(press_keys(run.window, "ctrl+s"));
  EXPECT_TRUE(wait_for_file(path, map_text(30, 17, {{1, 1, '#'}, {2, 1, '#'}, {3, 1, '#'}})));
  ASSERT_TRUE(close_window(run.window));
  EXPECT_EQ(wait_for_exit(run), 0);
}

// The map's 30 x 17 cells and an empty last line, as some text editors leave, in LF and
// in CR LF: the file holds nothing past the map, so Open says no more than it reads (an
// alert would hold the paint back) and Save writes the map without a question.
TEST(CommandsOutsideChange, AnEmptyLastLineIsNothingToCut) {
  const struct {
    const char *description, *lineEnd;
  } cases[] = {{"LF", "\n"}, {"CR LF", "\r\n"}};
  EditorRun run;
  ASSERT_TRUE(start_flow_editor(run));
  const std::string path = run.folder + "/level.txt";
  int column = 0;
  std::string lastName;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.description);
    std::string text;
    for (int row = 0; row < SCREEN_ROWS; row++) text += std::string(SCREEN_COLUMNS, '.') + c.lineEnd;
    ASSERT_TRUE(write_text_file(run.folder, "level.txt", text + c.lineEnd));
    size_t from = run.output.size();
    ASSERT_TRUE(press_keys(run.window, "ctrl+o"));
    ASSERT_TRUE(answer_chooser(run, "Open Level File", "level.txt", lastName));
    ASSERT_TRUE(wait_for_output(run, "Loaded map\n", from) && rest_pointer(run));
    lastName = "level.txt";
    column++;
    ASSERT_TRUE(paint_cell(run, column, 1, 2,
                           "Setting tile " + std::to_string(column) + ",1 '#'\n"));
    ASSERT_TRUE(press_keys(run.window, "ctrl+s"));
    EXPECT_TRUE(wait_for_file(path, map_text(30, 17, {{column, 1, '#'}})));
  }
  ASSERT_TRUE(close_window(run.window));
  EXPECT_EQ(wait_for_exit(run), 0);
}

// The tests that run the editor as nobody.
using CommandsOutsideChangeAsNobody = AsNobodyTest;

// A level that is there but that this user may not read: Open says so and why, and
// keeps the level and its path, so that no Save can write over that file.
TEST_F(CommandsOutsideChangeAsNobody, AnOpenOfAnUnreadableFileKeepsThePath) {
  TestFolder folder;
  ASSERT_EQ(chmod(folder.path.c_str(), 0777), 0);
  const std::string secret = folder.path + "/secret.txt";
  const std::string text = map_text(30, 17, {{3, 3, 'o'}});
  write_file(secret, text);
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  // Root reads any file: the editor runs as nobody.
  EditorRun run;
  ASSERT_TRUE(start_flow_editor_as_nobody(run, folder.path));
  ASSERT_TRUE(new_map(run, "30", "17", false));
  ASSERT_TRUE(paint_cell(run, 1, 1, 2, "Setting tile 1,1 '#'\n"));

  size_t from = run.output.size();
  ASSERT_TRUE(press_keys(run.window, "ctrl+o") && let_changes_go(run));
  ASSERT_TRUE(answer_chooser(run, "Open Level File", "secret.txt"));
  ASSERT_TRUE(close_alert_showing(
      run, naming("The level ", secret, " could not be opened") +
               "\nPermission denied.\nThe level being edited is kept."));
  ASSERT_TRUE(wait_for_output(run, "Locating map '" + secret + "'\n", from));
  EXPECT_EQ(run.output.substr(from), "Locating map '" + secret + "'\n");
  // Still no path: Save asks for one.
  ASSERT_TRUE(press_keys(run.window, "ctrl+s"));
  unsigned long chooser = find_window("Save As Level");
  ASSERT_TRUE(chooser != 0 && press_keys(chooser, "Escape") && wait_for_window_gone(chooser));
  EXPECT_TRUE(new_asks_first(run)) << "the level being edited counts as unsaved";
  EXPECT_EQ(read_file(secret), text);
  ASSERT_TRUE(close_window(run.window) && let_changes_go(run));
  EXPECT_EQ(wait_for_exit(run), 0);
}

// A level whose path another program made a link while it had unsaved changes: once
// the changes are kept, Save's question names the file the link leads to, which
// Overwrite then writes, and the link stays a link. The link is relative, to a folder
// beside the level, or absolute, to a folder elsewhere.
TEST(CommandsOutsideChange, AQuestionAboutAPathNowALinkNamesTheFileWritten) {
  TestFolder elsewhere;
  const struct {
    const char *description;
    bool absolute;
  } links[] = {{"a relative link", false}, {"an absolute link", true}};
  for (const auto &l : links) {
    SCOPED_TRACE(l.description);
    EditorRun run;
    ASSERT_TRUE(start_flow_editor(run));
    const std::string level = run.folder + "/level.txt";
    const std::string target = (l.absolute ? elsewhere.path : run.folder + "/other") + "/far.txt";
    if (!l.absolute) {
      ASSERT_EQ(mkdir((run.folder + "/other").c_str(), 0755), 0);
    }
    ASSERT_TRUE(write_text_file(run.folder, "level.txt", map_text(30, 17, {})));
    ASSERT_TRUE(open_level(run, "level.txt") && rest_pointer(run));
    ASSERT_TRUE(paint_cell(run, 0, 1, 2, "Setting tile 0,1 '#'\n"));
    write_file(target, map_text(30, 17, {{9, 9, 'o'}}));
    ASSERT_EQ(unlink(level.c_str()), 0);
    ASSERT_EQ(symlink(l.absolute ? target.c_str() : "other/far.txt", level.c_str()), 0);
    ASSERT_TRUE(keep_mine_when_asked(run, level));

    const ShownDialog shown = question_showing(
        naming("'level.txt' is now a link to ", target, "") +
            "\nOverwriting it loses what that file holds.",
        CHANGED_CANCEL, CHANGED_SAVE_AS, CHANGED_OVERWRITE);
    unsigned long question = save_asks(run, 1, 1, shown);
    ASSERT_NE(question, 0ul);
    ASSERT_TRUE(click_answer(question, shown, CHANGED_OVERWRITE));
    EXPECT_TRUE(wait_for_file(target, map_text(30, 17, {{0, 1, '#'}, {1, 1, '#'}})));
    struct stat st;
    EXPECT_TRUE(lstat(level.c_str(), &st) == 0 && S_ISLNK(st.st_mode));
    ASSERT_TRUE(close_window(run.window));
    EXPECT_EQ(wait_for_exit(run), 0);
  }
}
