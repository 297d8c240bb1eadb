// The level named on the editor's command line, as a shell or a file manager's "Open
// With" starts it: opened as File > Open opens a file, after the toolkit's own options;
// a name that does not exist is a new level that Save creates; a command line the
// editor cannot take is refused before anything starts.
#include <unistd.h>

#include "tests/commands_flow.h"

namespace {

struct CommandLineCase {
  const char *description;
  std::vector<std::string> args;
  const char *title;            // the main window's title
  bool levelThere;              // level.txt holds LEVEL before the start
};

const std::string LEVEL = map_text(30, 17, {{3, 3, 'o'}});

const CommandLineCase OPENING_CASES[] = {
    {"a level", {"level.txt"}, "Tarnby Level Editor by Wexmoor", true},
    {"a level that does not exist", {"level.txt"}, "Tarnby Level Editor by Wexmoor", false},
    {"the toolkit's options before the level", {"-title", "Tarnby elsewhere", "level.txt"},
     "Tarnby elsewhere", true},
    {"a level after the end of the options", {"--", "level.txt"},
     "Tarnby Level Editor by Wexmoor", true},
};

}  // namespace

// The level named is read as Open reads it, its console lines after the catalogue's; a
// name that does not exist starts an empty 30 x 17 level. Either way it is the level's
// file: a paint and Ctrl+S write it there with no chooser.
TEST(CommandsCommandLine, OpensTheLevelNamed) {
  for (const CommandLineCase &c : OPENING_CASES) {
    SCOPED_TRACE(c.description);
    EditorRun run;
    const std::string &folder = scratch_folder(run);
    ASSERT_TRUE(write_text_file(folder, "Scenery.txt", FLOW_SCENERY));
    if (c.levelThere) {
      ASSERT_TRUE(write_text_file(folder, "level.txt", LEVEL));
    }
    ASSERT_TRUE(launch_editor(run, folder, c.args));
    run.window = find_window(c.title);
    ASSERT_NE(run.window, 0ul);
    ASSERT_TRUE(wait_for_first_frame(run.window));
    const std::string console = "Loading in engine settings....\n" +
                                (c.levelThere ? flow_open_console("level.txt", LEVEL)
                                              : "Locating map 'level.txt'\n");
    ASSERT_TRUE(wait_for_output(run, console));
    EXPECT_EQ(run.output, console);
    EXPECT_FALSE(new_asks_first(run)) << "a level just opened counts as changed";

    ASSERT_TRUE(paint_cell(run, 1, 1, 2, "Setting tile 1,1 '#'\n"));
    ASSERT_TRUE(press_keys(run.window, "ctrl+s"));
    std::vector<PaintedCell> saved = {{1, 1, '#'}};
    if (c.levelThere) saved.push_back({3, 3, 'o'});
    EXPECT_TRUE(wait_for_file(folder + "/level.txt", map_text(30, 17, saved)));
    EXPECT_FALSE(new_asks_first(run)) << "the save did not count";
    ASSERT_TRUE(close_window(run.window));
    EXPECT_EQ(wait_for_exit(run), 0);
  }
}

// Two levels, an option neither the editor's nor the toolkit's, or a toolkit option
// without its value: the usage line on standard error, status 2, before any start-up
// line, window or file.
TEST(CommandsCommandLine, RefusesWhatItCannotTake) {
  const std::vector<std::string> refused[] = {
      {"one.txt", "two.txt"},
      {"-geometry", "+10+10", "one.txt", "two.txt"},
      {"--", "one.txt", "-iconic"},
      {"--frobnicate"},
      {"-"},
      {"one.txt", "-display"},
  };
  for (const std::vector<std::string> &args : refused) {
    std::string line;
    for (const std::string &a : args) line += " " + a;
    SCOPED_TRACE(line);
    EditorRun run;
    const std::string &folder = scratch_folder(run);
    // Standard error joins the output read here.
    std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" 2>&1",
                                      std::string(getenv("TARNBY_BUILD_DIR")) + "/app/tarnby-ed"};
    shell.insert(shell.end(), args.begin(), args.end());
    ASSERT_TRUE(launch_program(run, "/bin/sh", folder, shell));
    EXPECT_EQ(wait_for_exit(run), 2);
    EXPECT_EQ(run.output, "usage: tarnby-ed [OPTION]... [LEVEL]\n");
    EXPECT_EQ(folder_names(folder), std::set<std::string>{});
  }
}
