// The command line every `tarnby-level` command shares, as scripts meet it: options in
// both GNU forms, "-" refused, no output written over an input, help, version and exit
// statuses, findings and errors in the order they happen, and a standard output that
// cannot be written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "tests/level_tool_support.h"

namespace {

// A scratch copy of the demo game folder.
struct GameFolder : TestFolder {
  GameFolder() {
    for (const char *name : {"Scenery.txt", "gfx.png", "meadow.txt"})
      write_file(path + "/" + name, read_file(demo_path(name)));
    write_file(path + "/start.txt", "..\n");
  }
};

// "--name value" and "--name=value" are one option: the same output, files and status.
TEST(LevelToolCommandLine, OptionsInBothForms) {
  const std::pair<std::string, std::string> forms[] = {
      {"check --assets . start.txt", "check --assets=. start.txt"},
      {"check --format json start.txt", "check --format=json start.txt"},
      {"scenery --assets . --format json", "scenery --assets=. --format=json"},
      {"render --assets . --preview p.png meadow.txt v.png",
       "render --assets=. --preview=p.png meadow.txt v.png"},
      {"catalogue --assets . page.html", "catalogue --assets=. page.html"},
  };
  for (const auto &form : forms) {
    GameFolder spaced, joined;
    ToolRun a = run_tool(spaced.path, form.first), b = run_tool(joined.path, form.second);
    EXPECT_EQ(a.status, b.status) << form.second;
    EXPECT_EQ(a.out, b.out) << form.second;
    EXPECT_EQ(a.err, "") << form.first;
    EXPECT_EQ(b.err, "") << form.second;
    EXPECT_EQ(tree_of(spaced.path), tree_of(joined.path)) << form.second;
  }
}

struct RefusalCase {
  const char *description;
  std::string args;
  std::string err;              // the one line on standard error
};

const std::string NO_STANDARD_STREAMS =
    "tarnby-level: '-' is no file here: tarnby-level reads and writes named files only, never "
    "standard input or output (write ./- for a file named '-')\n";

// What the command line cannot mean is refused before anything is read or written:
// exit status 2, one line, no file changed or made.
TEST(LevelToolCommandLine, RefusedCommandLines) {
  GameFolder game;
  const std::string &folder = game.path;
  ASSERT_EQ(run_tool(folder, "render meadow.txt out.png").status, 0);
  ASSERT_EQ(symlink("Scenery.txt", (folder + "/linked.html").c_str()), 0);
  ASSERT_EQ(link((folder + "/Scenery.txt").c_str(), (folder + "/hard.html").c_str()), 0);
  const RefusalCase cases[] = {
      {"standard output as the picture", "render meadow.txt -", NO_STANDARD_STREAMS},
      {"standard input as the level", "render - out.png", NO_STANDARD_STREAMS},
      {"standard output as the preview", "render --preview=- meadow.txt v.png", NO_STANDARD_STREAMS},
      {"standard input as a level to check", "check start.txt -", NO_STANDARD_STREAMS},
      {"standard output as the page", "catalogue -", NO_STANDARD_STREAMS},
      {"the page over its catalogue", "catalogue Scenery.txt",
       "tarnby-level: will not write 'Scenery.txt': it is the input 'Scenery.txt' (nothing "
       "written)\n"},
      {"the page over its catalogue through a symbolic link", "catalogue linked.html",
       "tarnby-level: will not write 'linked.html': it is the input 'Scenery.txt' (nothing "
       "written)\n"},
      {"the page over its catalogue through a hard link", "catalogue hard.html",
       "tarnby-level: will not write 'hard.html': it is the input 'Scenery.txt' (nothing "
       "written)\n"},
      {"the picture over its sheet", "render --preview ./gfx.png meadow.txt v.png",
       "tarnby-level: will not write './gfx.png': it is the input 'gfx.png' (nothing written)\n"},
      {"the picture over its level", "render meadow.txt meadow.txt",
       "tarnby-level: will not write 'meadow.txt': it is the input 'meadow.txt' (nothing "
       "written)\n"},
      {"both pictures one file", "render --preview v.png meadow.txt v.png",
       "tarnby-level: will not write 'v.png': it is the output 'v.png' too (nothing written)\n"},
      {"level and picture swapped", "render out.png meadow.txt",
       "tarnby-level: will not write 'meadow.txt': it holds no PNG picture, the only kind of "
       "file render writes over (nothing written)\n"},
      {"a page over a level", "catalogue meadow.txt",
       "tarnby-level: will not write 'meadow.txt': it holds no HTML page, the only kind of file "
       "catalogue writes over (nothing written)\n"},
      {"an option of another command", "scenery --preview p.png",
       "tarnby-level: unknown option '--preview' (see --help)\n"},
      {"an unknown option with a value", "check --strict=yes start.txt",
       "tarnby-level: unknown option '--strict' (see --help)\n"},
      {"a short option", "check -q start.txt", "tarnby-level: unknown option '-q' (see --help)\n"},
      {"an unknown format", "scenery --format=xml",
       "tarnby-level: unknown format 'xml' (text or json)\n"},
      {"an unknown format as the next argument", "check --format yaml start.txt",
       "tarnby-level: unknown format 'yaml' (text or json)\n"},
      {"a format without its value", "scenery --format",
       "tarnby-level: option '--format' needs a value\n"},
      {"an empty format", "check --format= start.txt",
       "tarnby-level: unknown format '' (text or json)\n"},
      {"an empty assets folder", "check --assets= start.txt",
       "tarnby-level: option '--assets' needs a value\n"},
      {"an empty preview as the next argument", "render --preview '' meadow.txt v.png",
       "tarnby-level: option '--preview' needs a value\n"},
  };
  const std::map<std::string, std::string> before = tree_of(folder);
  for (const RefusalCase &c : cases) {
    ToolRun run = run_tool(folder, c.args);
    EXPECT_EQ(run.status, 2) << "case: " << c.description;
    EXPECT_EQ(run.out, "") << "case: " << c.description;
    EXPECT_EQ(run.err, c.err) << "case: " << c.description;
    EXPECT_EQ(tree_of(folder), before) << "case: " << c.description;
  }
}

// An existing file of the command's own kind, or an empty one, is replaced, and a file
// named "-" is reached as ./-.
TEST(LevelToolCommandLine, WritesOverItsOwnKind) {
  GameFolder game;
  const std::string &folder = game.path;
  write_file(folder + "/empty.png", "");
  write_file(folder + "/page.html", EARLIER_PAGE);
  for (const char *args : {"render meadow.txt empty.png", "render meadow.txt ./-",
                           "render meadow.txt -- ./-", "catalogue page.html"}) {
    ToolRun run = run_tool(folder, args);
    EXPECT_EQ(run.status, 0) << args << ": " << run.err;
  }
  EXPECT_EQ(read_file(folder + "/empty.png"), read_file(folder + "/-"));
  EXPECT_EQ(read_file(folder + "/-").compare(0, 4, "\x89PNG"), 0);
  EXPECT_EQ(read_file(folder + "/page.html").rfind("<!DOCTYPE html>\n<html", 0), 0u);
}

// Findings and errors leave in the order they happen, even when both streams go to
// one file that is no terminal.
TEST(LevelToolCommandLine, FindingsAndErrorsInOrder) {
  GameFolder game;
  const std::string &folder = game.path;
  const std::string command = "cd '" + folder + "' && '" + tool_path() +
                              "' check start.txt missing.txt start.txt >both 2>&1";
  EXPECT_EQ(WEXITSTATUS(system(command.c_str())), 2);
  const std::string finding =
      "start.txt:1:1: no start point 'M' in the 30 x 17 cells the editor reads\n";
  EXPECT_EQ(read_file(folder + "/both"),
            finding + "tarnby-level: cannot read 'missing.txt': No such file or directory\n" +
                finding);
}

// Help goes to standard output with status 0, for the program and each command, and
// says every exit status, the command line's own included.
TEST(LevelToolCommandLine, HelpTellsTheExitStatuses) {
  TestFolder scratch;
  for (const char *args :
       {"--help", "-h", "render --help", "check --help", "scenery -h", "catalogue --help"}) {
    ToolRun run = run_tool(scratch.path, args);
    EXPECT_EQ(run.status, 0) << args;
    EXPECT_EQ(run.out.rfind("usage: tarnby-level ", 0), 0u) << args << "\n" << run.out;
    std::string text = run.out;
    std::replace(text.begin(), text.end(), '\n', ' ');
    EXPECT_NE(text.find(" Exit status: 0 "), std::string::npos) << args;
    EXPECT_NE(text.find(", or the command line is wrong (one line on standard error"),
              std::string::npos) << args;
    EXPECT_EQ(run.err, "") << args;
  }
  for (const char *args : {"", "paint"}) {
    ToolRun run = run_tool(scratch.path, args);
    EXPECT_EQ(run.status, 2) << args;
    EXPECT_EQ(run.out, "") << args;
  }
}

struct WriteErrorCase {
  const char *description;
  std::string args;
  std::string output;           // the shell's redirection of standard output
  std::string err;
  int status;
};

const std::string FULL = "tarnby-level: write error: No space left on device\n";

// Findings, help or version that cannot be written to standard output are said on
// standard error with the reason, exit status 2; a command that prints nothing there
// does not fail for it.
TEST(LevelToolCommandLine, FailedWritesToStandardOutput) {
  GameFolder game;
  const WriteErrorCase cases[] = {
      {"findings to a full disk", "check start.txt", ">/dev/full", FULL, 2},
      {"findings as JSON to a full disk", "check --format=json start.txt", ">/dev/full", FULL, 2},
      {"the program's help to a full disk", "--help", ">/dev/full", FULL, 2},
      {"a command's help to a full disk", "scenery --help", ">/dev/full", FULL, 2},
      {"the version to a full disk", "--version", ">/dev/full", FULL, 2},
      {"findings to a closed standard output", "check start.txt", ">&-",
       "tarnby-level: write error: Bad file descriptor\n", 2},
      {"a level not read, the others' findings lost", "check start.txt missing.txt start.txt",
       ">/dev/full",
       "tarnby-level: cannot read 'missing.txt': No such file or directory\n" + FULL, 2},
      {"a clean level prints nothing", "check meadow.txt", ">/dev/full", "", 0},
      {"a render prints nothing", "render meadow.txt v.png", ">/dev/full", "", 0},
  };
  for (const WriteErrorCase &c : cases) {
    ToolRun run = run_tool(game.path, c.args, "", c.output);
    EXPECT_EQ(run.err, c.err) << "case: " << c.description;
    EXPECT_EQ(run.status, c.status) << "case: " << c.description;
  }
}

// The version is the project's one version number.
TEST(LevelToolCommandLine, Version) {
  TestFolder scratch;
  ToolRun run = run_tool(scratch.path, "--version");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "tarnby-level " TARNBY_VERSION "\n");
  EXPECT_EQ(run.err, "");
}

}  // namespace
