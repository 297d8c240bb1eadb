// `tarnby-level check` run as a build script runs it: small level files on disk, the
// test catalogue in tests/level_tool, whole standard output and exit status compared.
#include <gtest/gtest.h>

#include "tests/level_tool_support.h"
#include "tools/level_tool/level_check.h"

namespace {

std::string assets() { return source_file("tests/level_tool"); }

std::string rows(const std::string &row, int count) {
  std::string text;
  for (int i = 0; i < count; i++) text += row + "\n";
  return text;
}

struct CheckCase {
  const char *description;
  std::string level;            // the bytes of "level.txt"
  std::string findings;         // the whole standard output
};

// One case a finding (and its variants); each level has a start point unless the case
// is about start points, so that only the finding under test shows.
const CheckCase CHECK_CASES[] = {
    {"whole tiles of every shape", "M.G\nBB.BBBB\nPPL\nPPL\nPP\nPP\n", ""},
    {"a 2 x 1 tile repeats along its row", "MBBBB\n", ""},

    {"a character no section claims", "M.#",
     "level.txt:1:3: character '#' is in no catalogue section; the editor reads it as the "
     "empty tile\n"},
    {"a fixed-graphic letter no section claims", "Mu\n",
     "level.txt:1:2: character 'u' is in no catalogue section; the editor shows its fixed "
     "graphic but saves it as the empty tile\n"},
    {"a byte outside printable ASCII", "M\t\xc3\n",
     "level.txt:1:2: byte 0x09 is in no catalogue section; the editor reads it as the empty "
     "tile\n"
     "level.txt:1:3: byte 0xC3 is in no catalogue section; the editor reads it as the empty "
     "tile\n"},

    {"a zero byte, claimed by the section without a short form",
     std::string("M.\0.G\n", 6), "level.txt:1:3: zero byte; the editor reads it as tile 'Hollow'\n"},

    {"one character past column 30", "M" + std::string(30, '.') + "\n",
     "level.txt:1:31: 1 character past column 30; the editor ignores it\n"},
    {"characters past column 30 on two lines, CR LF ends not counted",
     "M" + std::string(32, '.') + "\r\n" + std::string(30, '.') + "GG\r\n",
     "level.txt:1:31: 3 characters past column 30; the editor ignores them\n"
     "level.txt:2:31: 2 characters past column 30; the editor ignores them\n"},
    {"one line past line 17, even an empty one", "M\n" + rows(".", 16) + "\n",
     "level.txt:18:1: 1 line past line 17; the editor ignores it\n"},
    {"lines past line 17 are not checked further", "M\n" + rows(".", 16) + rows("#M", 3),
     "level.txt:18:1: 3 lines past line 17; the editor ignores them\n"},

    {"a CR inside a line", "M\r.\n",
     "level.txt:1:2: carriage return without line feed; the editor reads it as a cell: the "
     "empty tile\n"},
    {"LF CR line ends: the CR starts the next line", "M\n\r.\n",
     "level.txt:2:1: carriage return without line feed; the editor reads it as a cell: the "
     "empty tile\n"},
    {"CR CR LF: the first CR stays in the row", "M.\r\r\n..\n",
     "level.txt:1:3: carriage return without line feed; the editor reads it as a cell: the "
     "empty tile\n"},
    {"CR line ends make one long line", "M" + std::string(29, '.') + "\r..\r",
     "level.txt:1:31: carriage return without line feed; the editor ignores it with the "
     "rest of the line\n"
     "level.txt:1:31: 3 characters past column 30; the editor ignores them\n"
     "level.txt:1:34: carriage return without line feed; the editor takes it as the end of "
     "the last line\n"},

    {"a 2 x 1 tile left half-written", "MBBB\n",
     "level.txt:1:4: incomplete 2 x 1 tile 'Bridge': the editor shows its part at column 1, "
     "row 1 here\n"},
    {"a 1 x 2 tile without its lower cell", "ML\nM.\n",
     "level.txt:1:2: incomplete 1 x 2 tile 'Ladder': the editor shows its part at column 1, "
     "row 1 here\n"
     "level.txt:2:1: another start point 'M' (the first is at 1:1); the editor reads it as an "
     "empty cell\n"},
    {"a 2 x 2 tile with its lower row shifted left", "MPP\nPP\n",
     "level.txt:1:3: incomplete 2 x 2 tile 'Pipe': the editor shows its part at column 2, row "
     "1 here\n"
     "level.txt:2:1: incomplete 2 x 2 tile 'Pipe': the editor shows its part at column 1, row "
     "1 here\n"
     "level.txt:2:2: incomplete 2 x 2 tile 'Pipe': the editor shows its part at column 1, row "
     "2 here\n"},
    {"a 2 x 2 tile cut by the map's right edge",
     "M" + std::string(28, '.') + "P\n" + std::string(29, '.') + "P\n",
     "level.txt:1:30: incomplete 2 x 2 tile 'Pipe': the editor shows its part at column 1, "
     "row 1 here\n"
     "level.txt:2:30: incomplete 2 x 2 tile 'Pipe': the editor shows its part at column 1, "
     "row 2 here\n"},
    {"a 1 x 2 tile cut by the map's bottom edge", "M\n" + rows(".", 15) + "L\n",
     "level.txt:17:1: incomplete 1 x 2 tile 'Ladder': the editor shows its part at column 1, "
     "row 1 here\n"},

    {"no start point", "..G\n",
     "level.txt:1:1: no start point 'M' in the 30 x 17 cells the editor reads\n"},
    {"an empty file", "",
     "level.txt:1:1: no start point 'M' in the 30 x 17 cells the editor reads\n"},
    {"a start point the editor does not read", std::string(30, '.') + "M\n",
     "level.txt:1:1: no start point 'M' in the 30 x 17 cells the editor reads\n"
     "level.txt:1:31: 1 character past column 30; the editor ignores it\n"},
    {"three start points", "M.\n.M\nM\n",
     "level.txt:2:2: another start point 'M' (the first is at 1:1); the editor reads it as an "
     "empty cell\n"
     "level.txt:3:1: another start point 'M' (the first is at 1:1); the editor reads it as an "
     "empty cell\n"},
};

// Every finding is one line FILE:LINE:COLUMN: message; exit status 1 with findings, 0 clean.
TEST(LevelToolCheck, FindingsOfEachKind) {
  TestFolder scratch;
  const std::string &folder = scratch.path;
  for (const CheckCase &c : CHECK_CASES) {
    write_file(folder + "/level.txt", c.level);
    ToolRun run = run_tool(folder, "check --assets '" + assets() + "' level.txt");
    EXPECT_EQ(run.out, c.findings) << "case: " << c.description;
    EXPECT_EQ(run.status, c.findings.empty() ? 0 : 1) << "case: " << c.description;
    EXPECT_EQ(run.err, "") << "case: " << c.description;
  }
}

// The demo levels are written for the editor: nothing to report.
TEST(LevelToolCheck, DemoLevelsAreClean) {
  for (const char *level : {"meadow.txt", "caverns.txt", "skyway.txt"}) {
    ToolRun run = run_tool(demo_path(""), std::string("check ") + level);
    EXPECT_EQ(run.out, "") << level;
    EXPECT_EQ(run.status, 0) << level;
  }
}

struct FailureCase {
  const char *description;
  std::string args;             // after "check"
  std::string out;              // findings of the levels that could be read
  std::string err;
  int status;
};

// A level or catalogue that cannot be read stops that one file with one line on standard
// error and exit status 2; the other files are still checked.
TEST(LevelToolCheck, FilesThatCannotBeRead) {
  TestFolder scratch;
  const std::string &folder = scratch.path;
  write_file(folder + "/clean.txt", "M\n");
  write_file(folder + "/start.txt", "..\n");
  mkdir((folder + "/folder.txt").c_str(), 0755);
  mkfifo((folder + "/fifo.txt").c_str(), 0644);
  symlink("/dev/zero", (folder + "/zero.txt").c_str());
  mkdir((folder + "/fifo-assets").c_str(), 0755);
  mkfifo((folder + "/fifo-assets/Scenery.txt").c_str(), 0644);
  const std::string with = "--assets '" + assets() + "' ";
  const FailureCase cases[] = {
      {"no catalogue in the working directory", "clean.txt", "",
       "tarnby-level: cannot read 'Scenery.txt': No such file or directory\n", 2},
      {"no catalogue in the assets folder", "--assets nowhere clean.txt", "",
       "tarnby-level: cannot read 'nowhere/Scenery.txt': No such file or directory\n", 2},
      {"a missing level among others", with + "start.txt missing.txt clean.txt",
       "start.txt:1:1: no start point 'M' in the 30 x 17 cells the editor reads\n",
       "tarnby-level: cannot read 'missing.txt': No such file or directory\n", 2},
      {"a folder for a level", with + "folder.txt", "",
       "tarnby-level: cannot read 'folder.txt': Is a directory\n", 2},
      {"a FIFO and a link to a device for levels", with + "fifo.txt zero.txt clean.txt", "",
       "tarnby-level: cannot read 'fifo.txt': No such device\n"
       "tarnby-level: cannot read 'zero.txt': No such device\n", 2},
      {"a FIFO for a catalogue", "--assets fifo-assets clean.txt", "",
       "tarnby-level: cannot read 'fifo-assets/Scenery.txt': No such device\n", 2},
      {"clean and findings together", with + "clean.txt start.txt",
       "start.txt:1:1: no start point 'M' in the 30 x 17 cells the editor reads\n", "", 1},
      {"no level", with, "", "tarnby-level: check takes one or more levels (see --help)\n", 2},
  };
  for (const FailureCase &c : cases) {
    // None may wait: a FIFO is refused as it is met, never opened for a read that blocks.
    ToolRun run = run_tool(folder, "check " + c.args, "timeout 20");
    EXPECT_EQ(run.out, c.out) << "case: " << c.description;
    EXPECT_EQ(run.err, c.err) << "case: " << c.description;
    EXPECT_EQ(run.status, c.status) << "case: " << c.description;
  }
}

// Every code of the level checks' table is listed in the help.
TEST(LevelToolCheck, HelpListsEveryCode) {
  TestFolder scratch;
  ToolRun help = run_tool(scratch.path, "check --help");
  EXPECT_EQ(help.status, 0);
  for (const char *code : LEVEL_FINDING_CODES)
    EXPECT_NE(help.out.find(std::string("\n  ") + code + "\n"), std::string::npos) << code;
}

// `check --format=json` gives the same findings as its text form, as JSON objects.
TEST(LevelToolCheck, FindingsAsJson) {
  TestFolder scratch;
  const std::string &folder = scratch.path;
  write_file(folder + "/level.txt", "..\x01\n");
  ToolRun run = run_tool(folder, "check --format=json --assets '" + assets() + "' level.txt");
  EXPECT_EQ(run.out,
            "{\"file\":\"level.txt\",\"line\":1,\"column\":1,\"code\":\"no-start-point\","
            "\"message\":\"no start point 'M' in the 30 x 17 cells the editor reads\"}\n"
            "{\"file\":\"level.txt\",\"line\":1,\"column\":3,\"code\":\"unclaimed-character\","
            "\"message\":\"byte 0x01 is in no catalogue section; the editor reads it as the "
            "empty tile\"}\n");
  EXPECT_EQ(run.status, 1);
}

// Names from the catalogue and file names reach a terminal with their control bytes
// written out, in findings and in errors alike.
TEST(LevelToolCheck, ControlBytesShownEscaped) {
  TestFolder scratch;
  const std::string &folder = scratch.path;
  write_file(folder + "/Scenery.txt",
             "[Sky]\nShortForm = .\n[\x1b[31mHollow\x07]\nShortForm = \nOver = 1\n[End]\n");
  write_file(folder + "/level.txt", std::string("M.\0\n", 4));
  ToolRun run = run_tool(folder, "check level.txt '\x1b[2J.txt'");
  EXPECT_EQ(run.out, "level.txt:1:3: zero byte; the editor reads it as tile '\\x1b[31mHollow\\x07'\n");
  EXPECT_EQ(run.err, "tarnby-level: cannot read '\\x1b[2J.txt': No such file or directory\n");
  EXPECT_EQ(run.status, 2);
}

// A level far larger than the memory the tool may use is checked as a stream: its
// findings, exit status 1. Where memory runs out all the same (a line of carriage
// returns past column 30, each a finding of that line), the check ends with one line
// and exit status 2, never an abort. An address-space limit cannot hold a sanitizer's
// shadow memory, so those builds skip it.
TEST(LevelToolCheck, LevelsLargerThanMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit leaves AddressSanitizer no room to start";
#endif
  TestFolder scratch;
  const std::string &folder = scratch.path;
  const long long size = 1280LL << 20;
  write_file(folder + "/sparse.txt", "");
  ASSERT_EQ(truncate((folder + "/sparse.txt").c_str(), size), 0);
  write_file(folder + "/returns.txt", std::string(64 << 20, '\r'));
  const std::string limit = "prlimit --as=" + std::to_string(1LL << 30);
  ToolRun sparse = run_tool(folder, "check --assets '" + assets() + "' sparse.txt", limit);
  std::string findings;
  for (int column = 1; column <= 30; column++) {
    findings += "sparse.txt:1:" + std::to_string(column) + ": zero byte; the editor reads it as tile 'Hollow'\n";
    if (column == 1) findings += "sparse.txt:1:1: no start point 'M' in the 30 x 17 cells the editor reads\n";
  }
  findings += "sparse.txt:1:31: " + std::to_string(size - 30) +
              " characters past column 30; the editor ignores them\n";
  EXPECT_EQ(sparse.out, findings);
  EXPECT_EQ(sparse.err, "");
  EXPECT_EQ(sparse.status, 1);

  ToolRun returns = run_tool(folder, "check --assets '" + assets() + "' returns.txt",
                             "prlimit --as=" + std::to_string(256 << 20));
  EXPECT_EQ(returns.err, "tarnby-level: out of memory\n");
  EXPECT_EQ(returns.status, 2);
}

}  // namespace
