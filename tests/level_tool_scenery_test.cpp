// `tarnby-level scenery` run as a build script runs it: small "Scenery.txt" files on disk
// beside the demo sprite sheet, whole standard output (text and JSON) and exit status
// compared, one fixture a finding.
#include <gtest/gtest.h>

#include <iterator>
#include <set>

#include "tests/level_tool_support.h"
#include "tools/level_tool/scenery_command.h"

namespace {

// Entry 0 and a start point, clean; a fixture's own lines start at line 13.
const std::string BASE =
    "[Sky]\nShortForm = .\nOver = 29\nDown = 9\nWidth = 0\nHeight = 0\n"
    "[Start]\nShortForm = M\nOver = 0\nDown = 1\nWidth = 0\nHeight = 0\n";

// A finding of scenery, which always stands in column 1.
struct Expected {
  int line;
  const char *code;
  std::string message;
};

struct SceneryCase {
  const char *description;
  std::string scenery;          // the whole "Scenery.txt"
  std::vector<Expected> findings;
};

// "N sections past the 256th" needs 256 sections; the ones past the first two have no
// character, so each is a finding of its own, listed here.
SceneryCase sections_past_the_last() {
  SceneryCase c = {"sections past the 256th", BASE, {}};
  for (int i = 2; i < 256; i++) {
    c.scenery += "[T" + std::to_string(i) + "]\nOver = 1\n";
    c.findings.push_back({13 + 2 * (i - 2), "no-character",
                          "tile 'T" + std::to_string(i) +
                              "' has no character; the editor saves its cells as zero bytes, "
                              "which level files read as tile 'Sky'"});
  }
  c.findings.back() = {13 + 2 * 253, "last-section",
                       "section 'T255' is the last the editor reads, which is never a usable "
                       "tile: the palette has no button for it"};
  const int firstSkipped = 13 + 2 * 254;
  c.scenery += "[Skipped]\nShortForm = s\n[Also skipped]\nShortForm = s\n[End]\n";
  c.findings.push_back({firstSkipped, "sections-past-last",
                        "3 sections past the 256th; the editor skips them whole"});
  return c;
}

const SceneryCase CASES[] = {
    {"the base alone", BASE + "[End]\n", {}},
    {"a fixed-graphic letter at its own graphic", BASE + "[Door]\nShortForm = z\nOver = 20\nDown = 64\n[End]\n", {}},

    // Characters
    {"two usable sections with one character",
     BASE + "[Dirt]\nShortForm = d\nOver = 1\n[Mud]\nShortForm = d\nOver = 2\n[End]\n",
     {{14, "duplicate-character",
       "character 'd' also stands for section 'Mud' (line 17), which level files read it as; "
       "cells painted with tile 'Dirt' become section 'Mud' after Save and Open"}}},
    {"a usable section and the last one with one character",
     BASE + "[Dirt]\nShortForm = d\nOver = 1\n[End]\nShortForm = d\n",
     {{14, "duplicate-character",
       "character 'd' also stands for section 'End' (line 17), which level files read it as; "
       "cells painted with tile 'Dirt' become section 'End' after Save and Open"},
      {16, "last-section",
       "section 'End' is the last the editor reads, which is never a usable tile: the palette "
       "has no button for it; level files still read character 'd' as it"}}},
    {"no character", BASE + "[Hole]\nOver = 1\n[End]\n",
     {{13, "no-character",
       "tile 'Hole' has no character; the editor saves its cells as zero bytes, which level "
       "files read as tile 'Sky'"}}},
    {"an empty character: the zero byte is its own",
     BASE + "[Hole]\nShortForm = \nOver = 1\n[End]\n",
     {{14, "no-character", "tile 'Hole' has no character; the editor saves its cells as zero bytes"}}},
    {"the character read as an empty cell", BASE + "[Gap]\nShortForm = y\nOver = 1\n[End]\n",
     {{14, "empty-character",
       "character 'y' is read as an empty cell by the editor; cells painted with tile 'Gap' "
       "become the empty tile after Save and Open"}}},
    {"a fixed-graphic letter elsewhere in the sheet", BASE + "[Door]\nShortForm = z\nOver = 1\n[End]\n",
     {{14, "fixed-graphic-character",
       "character 'z' always shows the game's graphic at sheet column 20, row 64 in level "
       "files; cells painted with tile 'Door' (column 1, row 0) change picture after Save and "
       "Open"}}},
    {"no start point section", "[Sky]\nShortForm = .\nOver = 29\nDown = 9\n[End]\n",
     {{1, "no-start-section",
       "no section gives the start point 'M'; the palette's \"Start\" button paints the empty "
       "tile"}}},

    // Graphics
    {"a tile beyond the sheet's right edge", BASE + "[Far]\nShortForm = f\nOver = 30\n[End]\n",
     {{13, "outside-sheet",
       "tile 'Far': its cell lies outside \"gfx.png\" (512 x 1174 pixels), the first at sheet "
       "column 30, row 0; the editor paints it (255, 0, 128) there"}}},
    {"a tile below the sheet", BASE + "[Low]\nShortForm = l\nOver = 1\nDown = 69\nWidth = 1\n[End]\n",
     {{13, "outside-sheet",
       "tile 'Low': all its cells lie outside \"gfx.png\" (512 x 1174 pixels), the first at "
       "sheet column 1, row 69; the editor paints them (255, 0, 128) there"}}},
    {"a tile partly beyond the right edge", BASE + "[Edge]\nShortForm = e\nOver = 29\nWidth = 1\n[End]\n",
     {{13, "outside-sheet",
       "tile 'Edge': 1 of its 2 x 1 cells lies outside \"gfx.png\" (512 x 1174 pixels), the "
       "first at sheet column 30, row 0; the editor paints it (255, 0, 128) there"}}},
    {"a tile on wholly transparent blocks",
     BASE + "[Clear]\nShortForm = q\nOver = 10\nDown = 20\nWidth = 1\n[End]\n",
     {{13, "transparent-tile",
       "tile 'Clear': every block of it in \"gfx.png\" is wholly transparent; the editor view "
       "paints it as plain backdrop (0, 192, 192), the palette as sky (136, 204, 255)"}}},
    // Past sheet column 31 the view wraps into the next row, the palette button does not.
    {"the same blocks reached past column 31",
     BASE + "[Wrap]\nShortForm = w\nOver = 42\nDown = 19\nWidth = 1\n[End]\n",
     {{13, "palette-outside-sheet",
       "tile 'Wrap': all its palette button's cells lie outside \"gfx.png\" (512 x 1174 pixels), "
       "the first at sheet column 42, row 19, where the editor view wraps into the next sheet "
       "row; the palette paints them (255, 0, 128) there"},
      {13, "transparent-tile",
       "tile 'Wrap': every block of it in \"gfx.png\" is wholly transparent; the editor view "
       "paints it as plain backdrop (0, 192, 192)"}}},
    {"a tile across sheet column 31", BASE + "[Across]\nShortForm = a\nOver = 31\nWidth = 1\n[End]\n",
     {{13, "outside-sheet",
       "tile 'Across': 1 of its 2 x 1 cells lies outside \"gfx.png\" (512 x 1174 pixels), the "
       "first at sheet column 31, row 0; the editor paints it (255, 0, 128) there"},
      {13, "palette-outside-sheet",
       "tile 'Across': 1 of its palette button's 2 x 1 cells lies outside \"gfx.png\" (512 x "
       "1174 pixels), the first at sheet column 32, row 0, where the editor view wraps into the "
       "next sheet row; the palette paints it (255, 0, 128) there"}}},
    {"a tile at the sheet's top-left block", BASE + "[Corner]\nShortForm = c\n[End]\n",
     {{13, "top-left-graphic",
       "tile 'Corner': the editor view draws sheet column 0, row 0 as the empty graphic "
       "(column 29, row 9), so that cell of it shows empty"}}},

    // Sizes
    {"a tile no cell high", BASE + "[Flat]\nShortForm = f\nOver = 1\nHeight = -1\n[End]\n",
     {{13, "size-paints-nothing", "tile 'Flat' is 1 x 0 cells; painting it changes no cell"}}},
    {"a tile taller than the palette shows", BASE + "[Tall]\nShortForm = t\nOver = 1\nHeight = 59\n[End]\n",
     {{13, "size-capped", "tile 'Tall' is 1 x 60 cells; its palette button shows only 1 x 48 of them"}}},

    // Start-up messages
    {"an unknown type and an unknown key",
     BASE + "[Coin]\nShortForm = o\nOver = 1\nType = Coin \nOver=5\n[End]\n",
     {{16, "unknown-type",
       "the editor prints \"Found an unknown tile type in the config file: 'Coin '.\" at "
       "start-up and keeps type BackGround"},
      {17, "unknown-attribute",
       "the editor prints \"Found an unknown tile attribute name in the config file: 'Ove'.\" "
       "at start-up and ignores the line"}}},
    {"an unknown type keeps the type given before it",
     BASE + "[Coin]\nShortForm = o\nOver = 1\nType = Coin\nType = coin\n[End]\n",
     {{17, "unknown-type",
       "the editor prints \"Found an unknown tile type in the config file: 'coin'.\" at "
       "start-up and keeps type Coin"}}},

    // What the editor skips or cuts
    {"a name longer than the editor keeps",
     BASE + "[" + std::string(130, 'N') + "]\nShortForm = n\nOver = 1\n[End]\n",
     {{13, "name-cut",
       "section name of 130 characters; the editor keeps its first 127: '" +
           std::string(127, 'N') + "'"}}},
    {"a frame above the kept ones",
     BASE + "[Spin]\nShortForm = s\nOver = 1\n{Frame.7}\nOver = 2\n{Frame.6}\nOver = 3\n[End]\n",
     {{16, "frame-past-last",
       "frame 7 is past the 6 frames the editor keeps; the lines under it set the tile's own "
       "values only"}}},
    sections_past_the_last(),
    {"a last section that looks like a tile", BASE + "[Tail]\nShortForm = t\nOver = 1\n",
     {{13, "last-section",
       "section 'Tail' is the last the editor reads, which is never a usable tile: the palette "
       "has no button for it; level files still read character 't' as it"}}},
};

// The JSON string of fixture text, which holds no byte that needs more than these two.
std::string json_of(const std::string &text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The demo sheet, decoded as the command decodes it.
const SheetImage &demo_sheet() {
  static const std::unique_ptr<DecodedSheet> decoded = decode_sheet(demo_path("gfx.png").c_str());
  static const SheetImage sheet = sheet_view(decoded.get());
  return sheet;
}

// check_scenery's report on `scenery` written as the folder's "Scenery.txt".
SceneryReport report_of(const std::string &folder, const std::string &scenery) {
  write_file(folder + "/Scenery.txt", scenery);
  tileCatalogue = TileCatalogue();
  SceneryReport report;
  std::string error;
  EXPECT_TRUE(check_scenery(folder, demo_sheet(), report, error)) << error;
  return report;
}

// Every finding in the order of its position, in column 1 of its line, with its code and
// message, and as one JSON object a line with the same fields.
TEST(LevelToolScenery, FindingsOfEachKind) {
  TestFolder scratch;
  ASSERT_NE(demo_sheet().pixels, nullptr);
  for (const SceneryCase &c : CASES) {
    const SceneryReport report = report_of(scratch.path, c.scenery);
    std::vector<ExpectedFinding> expected, found;
    std::string json, foundJson;
    for (const Expected &f : c.findings) {
      expected.push_back({f.line, 1, f.code, f.message});
      json += "{\"file\":\"Scenery.txt\",\"line\":" + std::to_string(f.line) +
              ",\"column\":1,\"code\":\"" + f.code + "\",\"message\":" + json_of(f.message) + "}\n";
    }
    for (const SceneryFinding &f : report.findings) {
      found.push_back(expected_of(f.finding));
      foundJson += finding_line("Scenery.txt", f.finding, FINDINGS_JSON);
    }
    EXPECT_EQ(found, expected) << "case: " << c.description;
    EXPECT_EQ(foundJson, json) << "case: " << c.description;
  }
}

// Names are the file's bytes: JSON escapes what it must and reads a byte outside UTF-8
// as its Latin-1 character, while the text form keeps the bytes as they are, but for
// control bytes, written out as \xHH.
TEST(LevelToolScenery, JsonOfAnyBytes) {
  TestFolder scratch;
  const std::string &folder = scratch.path;
  write_file(folder + "/gfx.png", read_file(demo_path("gfx.png")));
  write_file(folder + "/Scenery.txt", BASE + "[Caf\xe9 \"\\\t\xc3\xa9]\nOver = 1\n[End]\n");
  ToolRun text = run_tool(folder, "scenery");
  EXPECT_EQ(text.out,
            "Scenery.txt:13:1: tile 'Caf\xe9 \"\\\\x09\xc3\xa9' has no character; the editor saves "
            "its cells as zero bytes, which level files read as tile 'Sky'\n");
  ToolRun json = run_tool(folder, "scenery --format json");
  EXPECT_EQ(json.out,
            "{\"file\":\"Scenery.txt\",\"line\":13,\"column\":1,\"code\":\"no-character\","
            "\"message\":\"tile 'Caf\xc3\xa9 \\\"\\\\\\t\xc3\xa9' has no character; the editor "
            "saves its cells as zero bytes, which level files read as tile 'Sky'\"}\n");
  EXPECT_EQ(json.status, 1);
}

// The demo's catalogue and sheet are written for the editor: nothing to report.
TEST(LevelToolScenery, DemoDataIsClean) {
  TestFolder scratch;
  const SceneryReport report = report_of(scratch.path, read_file(demo_path("Scenery.txt")));
  std::vector<ExpectedFinding> found;
  for (const SceneryFinding &f : report.findings) found.push_back(expected_of(f.finding));
  EXPECT_EQ(found, std::vector<ExpectedFinding>());
}

struct RunCase {
  const char *description;
  std::string args;             // after "tarnby-level"
  std::string out, err;
  int status;
};

// The exit status says clean or findings; what cannot be read, or a file named, stops
// the command with one line and exit status 2.
TEST(LevelToolScenery, ExitStatusesAndWhatCannotBeRead) {
  TestFolder scratch;
  const std::string &folder = scratch.path;
  mkdir((folder + "/clean").c_str(), 0755);
  write_file(folder + "/clean/Scenery.txt", BASE + "[End]\n");
  write_file(folder + "/clean/gfx.png", read_file(demo_path("gfx.png")));
  mkdir((folder + "/found").c_str(), 0755);
  write_file(folder + "/found/Scenery.txt", BASE + "[Corner]\nShortForm = c\n[End]\n");
  write_file(folder + "/found/gfx.png", read_file(demo_path("gfx.png")));
  mkdir((folder + "/nosheet").c_str(), 0755);
  write_file(folder + "/nosheet/Scenery.txt", BASE + "[End]\n");
  mkdir((folder + "/noscenery").c_str(), 0755);
  write_file(folder + "/noscenery/gfx.png", read_file(demo_path("gfx.png")));
  mkdir((folder + "/fifoscenery").c_str(), 0755);
  write_file(folder + "/fifoscenery/gfx.png", read_file(demo_path("gfx.png")));
  mkfifo((folder + "/fifoscenery/Scenery.txt").c_str(), 0644);
  const RunCase cases[] = {
      {"clean", "scenery --assets clean", "", "", 0},
      {"a finding", "scenery --assets found",
       "found/Scenery.txt:13:1: tile 'Corner': the editor view draws sheet column 0, row 0 as "
       "the empty graphic (column 29, row 9), so that cell of it shows empty\n",
       "", 1},
      {"no sheet", "scenery --assets nosheet", "",
       "tarnby-level: cannot read 'nosheet/gfx.png': No such file or directory\n", 2},
      {"no catalogue", "scenery --assets noscenery", "",
       "tarnby-level: cannot read 'noscenery/Scenery.txt': No such file or directory\n", 2},
      {"a FIFO for a catalogue", "scenery --assets fifoscenery", "",
       "tarnby-level: cannot read 'fifoscenery/Scenery.txt': No such device\n", 2},
      {"a file named", "scenery Scenery.txt", "",
       "tarnby-level: scenery takes no file; it reads the assets folder's \"Scenery.txt\" (see "
       "--help)\n", 2},
  };
  for (const RunCase &c : cases) {
    // A FIFO is refused as it is met, never opened for a read that waits.
    ToolRun run = run_tool(folder, c.args, "timeout 20");
    EXPECT_EQ(run.out, c.out) << "case: " << c.description;
    EXPECT_EQ(run.err, c.err) << "case: " << c.description;
    EXPECT_EQ(run.status, c.status) << "case: " << c.description;
  }
}

// A catalogue whose one line does not fit in the memory the tool may use is no
// catalogue read to its end: one line and exit status 2, never findings of half a file.
// An address-space limit cannot hold a sanitizer's shadow memory, so those builds skip it.
TEST(LevelToolScenery, CatalogueLargerThanMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit leaves AddressSanitizer no room to start";
#endif
  TestFolder scratch;
  const std::string &folder = scratch.path;
  write_file(folder + "/gfx.png", read_file(demo_path("gfx.png")));
  write_file(folder + "/Scenery.txt", "");
  ASSERT_EQ(truncate((folder + "/Scenery.txt").c_str(), 1280LL << 20), 0);
  write_file(folder + "/level.txt", "M\n");
  for (const char *command : {"scenery", "check level.txt"}) {
    ToolRun run = run_tool(folder, command, "prlimit --as=" + std::to_string(1LL << 30));
    EXPECT_EQ(run.out, "") << command;
    EXPECT_EQ(run.err, "tarnby-level: cannot read 'Scenery.txt': Cannot allocate memory\n") << command;
    EXPECT_EQ(run.status, 2) << command;
  }
}

// The help lists every code of the table, and the cases meet each of them and no other.
TEST(LevelToolScenery, HelpAndCasesCoverEveryCode) {
  std::set<std::string> met;
  for (const SceneryCase &c : CASES)
    for (const Expected &f : c.findings) met.insert(f.code);
  expect_every_code_listed_and_met(SCENERY_COMMAND, SCENERY_FINDINGS, SCENERY_FINDING_KINDS, met);
}

}  // namespace
