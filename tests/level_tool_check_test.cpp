// `tarnby-level check`: check_level in-process on small level files against the test
// catalogue in tests/level_tool, each finding's line, column, code and message compared;
// then the real program as a build script runs it, for what only the program does: the
// exit statuses, files it cannot read, the printed forms, levels larger than memory.
#include <gtest/gtest.h>

#include <set>

#include "tests/level_tool_support.h"
#include "tools/level_tool/assets.h"
#include "tools/level_tool/check_command.h"

namespace {

std::string assets() { return source_file("tests/level_tool"); }

std::string rows(const std::string &row, int count) {
  std::string text;
  for (int i = 0; i < count; i++) text += row + "\n";
  return text;
}

// Fills `tileCatalogue` from the "Scenery.txt" at `path`, as the command does.
void load_catalogue_at(const std::string &path) {
  tileCatalogue = TileCatalogue();
  std::string error;
  ASSERT_TRUE(parse_catalogue_file(path, nullptr, error)) << error;
}

// check_level's findings for the level file `path`, read by the editor's reader first,
// as the command reads it.
std::vector<ExpectedFinding> findings_of(const std::string &path) {
  std::vector<ExpectedFinding> findings;
  std::string error;
  EXPECT_TRUE(read_level(path, error)) << error;
  FILE *in = fopen(path.c_str(), "rb");
  EXPECT_NE(in, nullptr) << path;
  if (!in) return findings;
  const auto note = [&](const Finding &f) { findings.push_back(expected_of(f)); };
  EXPECT_TRUE(check_level(in, levelMap, note)) << path;
  fclose(in);
  return findings;
}

struct CheckCase {
  const char *description;
  std::string level;            // the file's bytes
  std::vector<ExpectedFinding> findings;
};

// One case a finding (and its variants); each level has a start point unless the case
// is about start points, so that only the finding under test shows.
const CheckCase CHECK_CASES[] = {
    {"whole tiles of every shape", "M.G\nBB.BBBB\nPPL\nPPL\nPP\nPP\n", {}},
    {"a 2 x 1 tile repeats along its row", "MBBBB\n", {}},

    {"a character no section claims", "M.#",
     {{1, 3, "unclaimed-character",
       "character '#' is in no catalogue section; the editor reads it as the empty tile"}}},
    {"a fixed-graphic letter no section claims", "Mu\n",
     {{1, 2, "unclaimed-fixed-graphic",
       "character 'u' is in no catalogue section; the editor shows its fixed graphic but saves "
       "it as the empty tile"}}},
    {"a byte outside printable ASCII", "M\t\xc3\n",
     {{1, 2, "unclaimed-character",
       "byte 0x09 is in no catalogue section; the editor reads it as the empty tile"},
      {1, 3, "unclaimed-character",
       "byte 0xC3 is in no catalogue section; the editor reads it as the empty tile"}}},

    {"a zero byte, claimed by the section without a short form", std::string("M.\0.G\n", 6),
     {{1, 3, "zero-byte", "zero byte; the editor reads it as tile 'Hollow'"}}},

    {"one character past column 30", "M" + std::string(30, '.') + "\n",
     {{1, 31, "past-last-column", "1 character past column 30; the editor ignores it"}}},
    {"characters past column 30 on two lines, CR LF ends not counted",
     "M" + std::string(32, '.') + "\r\n" + std::string(30, '.') + "GG\r\n",
     {{1, 31, "past-last-column", "3 characters past column 30; the editor ignores them"},
      {2, 31, "past-last-column", "2 characters past column 30; the editor ignores them"}}},
    {"one line past line 17, even an empty one", "M\n" + rows(".", 16) + "\n",
     {{18, 1, "past-last-line", "1 line past line 17; the editor ignores it"}}},
    {"lines past line 17 are not checked further", "M\n" + rows(".", 16) + rows("#M", 3),
     {{18, 1, "past-last-line", "3 lines past line 17; the editor ignores them"}}},

    {"a CR inside a line", "M\r.\n",
     {{1, 2, "carriage-return-cell",
       "carriage return without line feed; the editor reads it as a cell: the empty tile"}}},
    {"LF CR line ends: the CR starts the next line", "M\n\r.\n",
     {{2, 1, "carriage-return-cell",
       "carriage return without line feed; the editor reads it as a cell: the empty tile"}}},
    {"CR CR LF: the first CR stays in the row", "M.\r\r\n..\n",
     {{1, 3, "carriage-return-cell",
       "carriage return without line feed; the editor reads it as a cell: the empty tile"}}},
    {"CR line ends make one long line", "M" + std::string(29, '.') + "\r..\r",
     {{1, 31, "carriage-return-ignored",
       "carriage return without line feed; the editor ignores it with the rest of the line"},
      {1, 31, "past-last-column", "3 characters past column 30; the editor ignores them"},
      {1, 34, "carriage-return-line-end",
       "carriage return without line feed; the editor takes it as the end of the last line"}}},

    {"a 2 x 1 tile left half-written", "MBBB\n",
     {{1, 4, "incomplete-tile",
       "incomplete 2 x 1 tile 'Bridge': the editor shows its part at column 1, row 1 here"}}},
    {"a 1 x 2 tile without its lower cell", "ML\nM.\n",
     {{1, 2, "incomplete-tile",
       "incomplete 1 x 2 tile 'Ladder': the editor shows its part at column 1, row 1 here"},
      {2, 1, "another-start-point",
       "another start point 'M' (the first is at 1:1); the editor reads it as an empty cell"}}},
    {"a 2 x 2 tile with its lower row shifted left", "MPP\nPP\n",
     {{1, 3, "incomplete-tile",
       "incomplete 2 x 2 tile 'Pipe': the editor shows its part at column 2, row 1 here"},
      {2, 1, "incomplete-tile",
       "incomplete 2 x 2 tile 'Pipe': the editor shows its part at column 1, row 1 here"},
      {2, 2, "incomplete-tile",
       "incomplete 2 x 2 tile 'Pipe': the editor shows its part at column 1, row 2 here"}}},
    {"a 2 x 2 tile cut by the map's right edge",
     "M" + std::string(28, '.') + "P\n" + std::string(29, '.') + "P\n",
     {{1, 30, "incomplete-tile",
       "incomplete 2 x 2 tile 'Pipe': the editor shows its part at column 1, row 1 here"},
      {2, 30, "incomplete-tile",
       "incomplete 2 x 2 tile 'Pipe': the editor shows its part at column 1, row 2 here"}}},
    {"a 1 x 2 tile cut by the map's bottom edge", "M\n" + rows(".", 15) + "L\n",
     {{17, 1, "incomplete-tile",
       "incomplete 1 x 2 tile 'Ladder': the editor shows its part at column 1, row 1 here"}}},

    {"no start point", "..G\n",
     {{1, 1, "no-start-point", "no start point 'M' in the 30 x 17 cells the editor reads"}}},
    {"an empty file", "",
     {{1, 1, "no-start-point", "no start point 'M' in the 30 x 17 cells the editor reads"}}},
    {"a start point the editor does not read", std::string(30, '.') + "M\n",
     {{1, 1, "no-start-point", "no start point 'M' in the 30 x 17 cells the editor reads"},
      {1, 31, "past-last-column", "1 character past column 30; the editor ignores it"}}},
    {"the missing start point after what its own cell gets", "\x01.\n",
     {{1, 1, "unclaimed-character",
       "byte 0x01 is in no catalogue section; the editor reads it as the empty tile"},
      {1, 1, "no-start-point", "no start point 'M' in the 30 x 17 cells the editor reads"}}},
    {"three start points", "M.\n.M\nM\n",
     {{2, 2, "another-start-point",
       "another start point 'M' (the first is at 1:1); the editor reads it as an empty cell"},
      {3, 1, "another-start-point",
       "another start point 'M' (the first is at 1:1); the editor reads it as an empty cell"}}},
};

// Every finding in the order of its position, each with its line, column, code and message.
TEST(LevelToolCheck, FindingsOfEachKind) {
  TestFolder scratch;
  load_catalogue_at(assets() + "/Scenery.txt");
  for (const CheckCase &c : CHECK_CASES) {
    write_file(scratch.path + "/level.txt", c.level);
    EXPECT_EQ(findings_of(scratch.path + "/level.txt"), c.findings) << "case: " << c.description;
  }
}

// The help lists every code of the table, and the cases meet each of them and no other.
TEST(LevelToolCheck, HelpAndCasesCoverEveryCode) {
  std::set<std::string> met;
  for (const CheckCase &c : CHECK_CASES)
    for (const ExpectedFinding &f : c.findings) met.insert(f.code);
  expect_every_code_listed_and_met(CHECK_COMMAND, LEVEL_FINDINGS, LEVEL_FINDING_KINDS, met);
}

// The demo levels are written for the editor: nothing to report.
TEST(LevelToolCheck, DemoLevelsAreClean) {
  load_catalogue_at(demo_path("Scenery.txt"));
  for (const char *level : {"meadow.txt", "caverns.txt", "skyway.txt"})
    EXPECT_EQ(findings_of(demo_path(level)), std::vector<ExpectedFinding>()) << level;
}

struct RunCase {
  const char *description;
  std::string args;             // after "check"
  std::string out;              // findings of the levels that could be read
  std::string err;
  int status;
};

// The exit status says clean, findings or a file that could not be read. A level or
// catalogue that cannot be read stops that one file with one line on standard error;
// the other files are still checked.
TEST(LevelToolCheck, ExitStatusesAndFilesThatCannotBeRead) {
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
  const std::string finding =
      "start.txt:1:1: no start point 'M' in the 30 x 17 cells the editor reads\n";
  const RunCase cases[] = {
      {"a clean level", with + "clean.txt", "", "", 0},
      {"clean and findings together", with + "clean.txt start.txt", finding, "", 1},
      {"no catalogue in the working directory", "clean.txt", "",
       "tarnby-level: cannot read 'Scenery.txt': No such file or directory\n", 2},
      {"no catalogue in the assets folder", "--assets nowhere clean.txt", "",
       "tarnby-level: cannot read 'nowhere/Scenery.txt': No such file or directory\n", 2},
      {"a missing level among others", with + "start.txt missing.txt clean.txt", finding,
       "tarnby-level: cannot read 'missing.txt': No such file or directory\n", 2},
      {"a folder for a level", with + "folder.txt", "",
       "tarnby-level: cannot read 'folder.txt': Is a directory\n", 2},
      {"a FIFO and a link to a device for levels", with + "fifo.txt zero.txt clean.txt", "",
       "tarnby-level: cannot read 'fifo.txt': No such device\n"
       "tarnby-level: cannot read 'zero.txt': No such device\n", 2},
      {"a FIFO for a catalogue", "--assets fifo-assets clean.txt", "",
       "tarnby-level: cannot read 'fifo-assets/Scenery.txt': No such device\n", 2},
      {"no level", with, "", "tarnby-level: check takes one or more levels (see --help)\n", 2},
  };
  for (const RunCase &c : cases) {
    // None may wait: a FIFO is refused as it is met, never opened for a read that blocks.
    ToolRun run = run_tool(folder, "check " + c.args, "timeout 20");
    EXPECT_EQ(run.out, c.out) << "case: " << c.description;
    EXPECT_EQ(run.err, c.err) << "case: " << c.description;
    EXPECT_EQ(run.status, c.status) << "case: " << c.description;
  }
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
