// The bundled demo data as the editor meets it: the generated gfx.png decoded by the
// toolkit, demo/Scenery.txt through the real parser, and the sample levels; each check is
// about what the demo must show a user. What the level tool's `scenery` and `check`
// commands find in the same files (a complaint of the parser, a character that level
// files read otherwise, a start point missing or doubled, a tile left incomplete) is
// theirs to test: their demo-data tests expect nothing found.
#include <FL/Fl_PNG_Image.H>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/catalogue.h"
#include "level/level.h"
#include "tests/level_test_support.h"
#include "views/compose.h"

namespace {

const char *const LEVELS[] = {"meadow.txt", "caverns.txt", "skyway.txt"};

std::string source_path(const std::string &name) {
  return std::string(getenv("TARNBY_SOURCE_DIR")) + "/" + name;
}
std::string build_path(const std::string &name) {
  return std::string(getenv("TARNBY_BUILD_DIR")) + "/" + name;
}

// The sheet as the editor decodes it, once for the whole program.
Fl_PNG_Image &sheet() {
  static Fl_PNG_Image *image = new Fl_PNG_Image(build_path("demo/gfx.png").c_str());
  return *image;
}

// Whether the sheet decoded to the layout the pixel checks address.
bool sheet_usable() { return sheet().fail() == 0 && sheet().w() == 512 && sheet().d() == 4; }

const unsigned char *pixel(int x, int y) {
  Fl_PNG_Image &s = sheet();
  return reinterpret_cast<const unsigned char *>(s.data()[0]) +
         (static_cast<size_t>(y) * s.w() + x) * s.d();
}

// demo/Scenery.txt parsed into tileCatalogue, once.
const TileCatalogue &catalogue() {
  static const bool parsed = [] {
    FILE *in = fopen(source_path("demo/Scenery.txt").c_str(), "r");
    if (!in) return false;
    parse_scenery_console(in);
    fclose(in);
    return true;
  }();
  EXPECT_TRUE(parsed) << "demo/Scenery.txt does not open";
  return tileCatalogue;
}

// Calls `visit(x, y)` for every pixel of the block of graphic index g.
template <typename Visit> void for_block(int g, Visit visit) {
  int left = SHEET_PITCH * (g % SHEET_COLUMNS) + 1, top = SHEET_PITCH * (g / SHEET_COLUMNS) + 1;
  for (int y = top; y < top + CELL_PIXELS; y++)
    for (int x = left; x < left + CELL_PIXELS; x++) visit(x, y);
}

bool block_inside_sheet(int column, int row) {
  return column >= 0 && column < 30 && row >= 0 && SHEET_PITCH * row + 17 <= sheet().h();
}

bool block_drawn(int g) {
  bool drawn = false;
  for_block(g, [&](int x, int y) { drawn |= pixel(x, y)[3] != 0; });
  return drawn;
}

// Every block of every usable entry, as graphic indices.
std::vector<int> usable_blocks() {
  std::vector<int> blocks;
  const TileCatalogue &c = catalogue();
  for (int e = 0; e < c.lastEntry; e++) {
    const TileDef &t = c.entries[e];
    for (int i = 0; i < t.height; i++)
      for (int j = 0; j < t.width; j++) blocks.push_back((t.down + i) * SHEET_COLUMNS + t.over + j);
  }
  return blocks;
}

}  // namespace

// The editor reads the sheet as a 512-pixel-wide RGBA image down to row 68.
TEST(DemoSheet, DecodesToTheLayoutTheViewsAddress) {
  ASSERT_EQ(sheet().fail(), 0);
  EXPECT_EQ(sheet().w(), 512);
  EXPECT_GE(sheet().h(), 17 * 69 + 1);
  EXPECT_EQ(sheet().d(), 4);
}

// Separator lines run at x = 17k and y = 17k, in one opaque colour found in no block edge.
TEST(DemoSheet, SeparatorLinesStandOnThePitch) {
  ASSERT_TRUE(sheet_usable());
  const unsigned char *line = pixel(0, 0);
  ASSERT_EQ(line[3], 255);
  for (int y = 0; y < sheet().h(); y++) {
    for (int x = 0; x < 511; x++) {
      bool onLine = x % SHEET_PITCH == 0 || y % SHEET_PITCH == 0;
      bool same = std::equal(line, line + 4, pixel(x, y));
      ASSERT_EQ(same, onLine) << "pixel (" << x << ", " << y << ")";
    }
  }
}

// Graphic 0, the empty tile's 317 and the graphics that level files fix for their
// characters all hold a picture.
TEST(DemoSheet, FixedGraphicsAreDrawn) {
  ASSERT_TRUE(sheet_usable());
  struct Case {
    const char *what;
    int graphic;
  } cases[] = {
      {"graphic 0", 0}, {"EMPTY_GRAPHIC", EMPTY_GRAPHIC}, {"u", 2201},
      {"v", 2119},      {"x", 2147},                      {"y", 2113},
      {"z", 2068},
  };
  for (const Case &c : cases) EXPECT_TRUE(block_drawn(c.graphic)) << c.what;
}

// The same bytes every time the generator runs.
TEST(DemoSheet, GeneratorIsDeterministic) {
  TestFolder scratch;
  std::string again = scratch.path + "/gfx.png";
  std::string command = build_path("tools/demo_sheet/make-demo-sheet") + " '" + again + "'";
  ASSERT_EQ(system(command.c_str()), 0) << command;
  std::string first = read_file(build_path("demo/gfx.png")), second = read_file(again);
  EXPECT_FALSE(first.empty());
  EXPECT_TRUE(first == second);
}

// The tiles in use hold an opaque key-coloured pixel (shown as sky), a fully clear one
// (the editor's backdrop) and partly clear ones (blended in the editor, kept in the
// palette), so every composition rule shows on screen.
TEST(DemoSheet, UsableTilesShowEveryCompositionRule) {
  ASSERT_TRUE(sheet_usable());
  int key = 0, clear = 0, partial = 0;
  for (int g : usable_blocks()) {
    if (!block_inside_sheet(g % SHEET_COLUMNS, g / SHEET_COLUMNS)) continue;
    for_block(g, [&](int x, int y) {
      const unsigned char *p = pixel(x, y);
      key += p[0] == KEY_COLOUR.r && p[1] == KEY_COLOUR.g && p[2] == KEY_COLOUR.b && p[3] == 255;
      clear += p[3] == 0;
      partial += p[3] > 0 && p[3] < 255;
    });
  }
  EXPECT_GT(key, 0);
  EXPECT_GT(clear, 0);
  EXPECT_GT(partial, 0);
}

// The entries that other parts of the editor rely on, and a tile of every kind and size.
TEST(DemoScenery, HoldsTheEntriesTheEditorReliesOn) {
  const TileCatalogue &c = catalogue();
  ASSERT_GT(c.lastEntry, 2);
  const TileDef &empty = c.entries[0];
  EXPECT_EQ(empty.over, 29);
  EXPECT_EQ(empty.down, 9);
  EXPECT_EQ(empty.width, 1);
  EXPECT_EQ(empty.height, 1);
  EXPECT_EQ(c.entries[2].type, SolidGround);

  int start = c.entryByChar['M'];
  EXPECT_GT(start, 0);
  EXPECT_LT(start, c.lastEntry);
  EXPECT_EQ(c.entries[start].shortForm, 'M');

  std::set<int> types;
  bool large = false;
  for (int e = 0; e < c.lastEntry; e++) {
    types.insert(c.entries[e].type);
    large |= c.entries[e].width >= 4 && c.entries[e].height >= 4;
  }
  EXPECT_EQ(types, (std::set<int>{BackGround, SolidGround, ItemBlock, BumpableBlock, Coin,
                                   DangerBlock, ExitPipe, Climbable}));
  EXPECT_TRUE(large);

  // The trailer section claims no character, so no level cell can reach it.
  for (int ch = 0; ch < 256; ch++) EXPECT_NE(c.entryByChar[ch], c.lastEntry) << "code " << ch;
}

// Every block of every usable tile lies in the 30 visible sheet columns and inside the
// sheet's rows, and holds a picture.
TEST(DemoData, UsableTilesAreDrawnInsideTheSheet) {
  ASSERT_TRUE(sheet_usable());
  for (int g : usable_blocks()) {
    int column = g % SHEET_COLUMNS, row = g / SHEET_COLUMNS;
    ASSERT_TRUE(block_inside_sheet(column, row)) << "column " << column << ", row " << row;
    EXPECT_TRUE(block_drawn(g)) << "column " << column << ", row " << row;
  }
}

// Each level fills one game screen exactly, and together the levels use every usable
// tile.
TEST(DemoLevels, AreWholeScreensThatTogetherUseEveryTile) {
  const TileCatalogue &c = catalogue();
  std::set<char> used;
  for (const char *name : LEVELS) {
    std::istringstream text(read_file(source_path(std::string("demo/levels/") + name)));
    std::string line;
    int rows = 0;
    while (std::getline(text, line)) {
      EXPECT_EQ(line.size(), static_cast<size_t>(SCREEN_COLUMNS)) << name << " row " << rows;
      used.insert(line.begin(), line.end());
      rows++;
    }
    EXPECT_EQ(rows, SCREEN_ROWS) << name;
  }
  for (int e = 0; e < c.lastEntry; e++)
    EXPECT_EQ(used.count(c.entries[e].shortForm), 1u) << c.entries[e].name << " is in no level";
}
