// The level file: the reader's special characters and continuation rules, its
// console lines, round trips through the writer, and the permission bits a save gives
// (files_replace_file_test.cpp holds the saves that must not destroy the file on disk).
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "level_test_support.h"

using namespace std::string_literals;

namespace {

// Entry 7 claims the zero byte, as a "ShortForm" line with an empty value does.
void set_reader_catalogue() {
  set_catalogue({
      {"Empty", '.', 0, 0, 1, 1},
      {"Ground", '#', 1, 0, 1, 1},
      {"Wide", 'W', 4, 2, 2, 1},
      {"Tall", 'T', 8, 3, 1, 2},
      {"Block", 'B', 10, 5, 2, 2},
      {"Coin", 'u', 12, 0, 1, 1},
      {"Start", 'M', 13, 0, 1, 1},
      {"Nameless", '\0', 3, 1, 1, 1},
  });
}

void load_quietly(const std::string &path) {
  testing::internal::CaptureStdout();
  EXPECT_TRUE(load_level(path.c_str())) << path;
  testing::internal::GetCapturedStdout();
}

struct Fixture : testing::Test {
  TestFolder scratch;
  const std::string folder = scratch.path;
  std::string path = folder + "/level.txt";
  void SetUp() override { ASSERT_FALSE(folder.empty()); }

  // Loads `text` with the console captured; the console text comes back.
  std::string load_text(const std::string &text) {
    write_file(path, text);
    testing::internal::CaptureStdout();
    bool loaded = load_level(path.c_str());
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(loaded) << text;
    return console;
  }
};

using ReadLevel = Fixture;

// Each case reads one file; `cells` name the cells it sets, every other cell of
// the 30 x 17 map keeps graphic 0 and entry 0.
TEST_F(ReadLevel, SpecialCharactersAndContinuationRules) {
  const int W = 2 * 32 + 4, T = 3 * 32 + 8, B = 5 * 32 + 10;
  static const struct {
    const char *what;
    std::string text;
    std::vector<Cell> cells;
  } cases[] = {
      {"2 x 1 tile continues along its row", "WWW\n", {{0, 0, W, 2}, {1, 0, W + 1, 2}, {2, 0, W, 2}}},
      {"1 x 2 tile continues down its column", "T\nT\nT\n", {{0, 0, T, 3}, {0, 1, T + 32, 3}, {0, 2, T, 3}}},
      {"2 x 2 tile", "BB\nBB\n", {{0, 0, B, 4}, {1, 0, B + 1, 4}, {0, 1, B + 32, 4}, {1, 1, B + 33, 4}}},
      {"a tile cut off by the right edge; column 30 on is ignored",
       std::string(28, '?') + "WWW\n", {{28, 0, W, 2}, {29, 0, W + 1, 2}}},
      {"fixed letters; M and y are empty cells of entry 0", "uvxyzM",
       {{0, 0, 2201, 5}, {1, 0, 2119, 0}, {2, 0, 2147, 0}, {3, 0, 317, 0}, {4, 0, 2068, 0},
        {5, 0, 317, 0}}},
      {"an unclaimed character is entry 0", "?", {{0, 0, 0, 0}}},
      {"CR LF ends a line; the CR is no cell", "#\r\n#\r\n", {{0, 0, 1, 1}, {0, 1, 1, 1}}},
      {"an empty line keeps its row empty", "#\n\n#\n", {{0, 0, 1, 1}, {0, 2, 1, 1}}},
      {"a zero byte is a cell and the row goes on", "#\0#\n"s,
       {{0, 0, 1, 1}, {1, 0, 35, 7}, {2, 0, 1, 1}}},
      {"a line over 254 characters is one row", "#" + std::string(299, '?') + "\n#\n",
       {{0, 0, 1, 1}, {0, 1, 1, 1}}},
      {"rows past 17 are ignored", std::string(17, '\n') + "#\n", {}},
  };
  set_reader_catalogue();
  for (const auto &c : cases) {
    load_text(c.text);
    // Cells a line reaches start as EMPTY_GRAPHIC before their tile is decided; an
    // unclaimed "?" ends at entry 0's graphic 0, so only the table's cells differ.
    EXPECT_TRUE(map_with(30, 17, c.cells) == map_cells()) << c.what;
  }
}

// Cells rebuilt from their characters in place read as the same characters in a level
// file do, continuations and fixed letters included, and print nothing; the cells whose
// character no section claims are counted, the first one's place kept.
TEST_F(ReadLevel, CharactersInAMapReadAsInAFile) {
  static const struct {
    const char *what;
    std::vector<std::string> rows;
    size_t unclaimed;
    int firstColumn, firstRow;
  } cases[] = {
      {"continuations along rows and columns", {"WWW.BB", "T...BB", "T#..WW"}, 0, -1, -1},
      {"fixed letters and the zero byte", {"uvxyzM", std::string("#\0#", 3)}, 0, -1, -1},
      {"unclaimed characters", {"..#", ".?W", "??."}, 3, 1, 1},
  };
  set_reader_catalogue();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::string text;
    for (int r = 0; r < SCREEN_ROWS; r++) {
      std::string row = r < static_cast<int>(c.rows.size()) ? c.rows[r] : "";
      text += row + std::string(SCREEN_COLUMNS - row.size(), '.') + "\n";
    }
    load_text(text);
    const MapCells read = map_cells();
    LevelMap map = {SCREEN_COLUMNS, SCREEN_ROWS, 0, 0, new int[30 * 17](), new int[30 * 17]()};
    for (int r = 0, at = 0; r < SCREEN_ROWS; r++, at++)
      for (int p = 0; p < SCREEN_COLUMNS; p++, at++)
        map.entryGrid[r * SCREEN_COLUMNS + p] = static_cast<unsigned char>(text[at]);
    const UnclaimedCharacters unclaimed = find_unclaimed_characters(map);
    EXPECT_EQ(unclaimed.count, c.unclaimed);
    EXPECT_EQ(unclaimed.firstColumn, c.firstColumn);
    EXPECT_EQ(unclaimed.firstRow, c.firstRow);
    testing::internal::CaptureStdout();
    read_level_characters(map);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const MapCells rebuilt = {30, 17, std::vector<int>(map.graphicGrid, map.graphicGrid + 510),
                              std::vector<int>(map.entryGrid, map.entryGrid + 510)};
    EXPECT_TRUE(rebuilt == read);
    delete[] map.graphicGrid;
    delete[] map.entryGrid;
  }
}

// A map wider than a file's rows is read a stretch of cells at a time: a tile continued
// across the columns where one stretch meets the next reads as it does anywhere else.
TEST_F(ReadLevel, CharactersOfAWideMapReadAlikeAtEveryColumn) {
  set_reader_catalogue();
  const int width = 200, height = 3;
  const std::vector<std::string> pattern = {"WWW#BB", "T.u.BB", "T..MWW"};
  const int places[] = {1, 61, 62, 63, 125, 126, 127, 190};
  for (int place : places) {
    SCOPED_TRACE("the pattern at column " + std::to_string(place));
    std::vector<int> entries(width * height, '.'), graphics(width * height);
    for (int at : {1, place})
      for (int r = 0; r < height; r++)
        for (size_t p = 0; p < pattern[r].size(); p++)
          entries[r * width + at + p] = static_cast<unsigned char>(pattern[r][p]);
    LevelMap map = {width, height, 0, 0, graphics.data(), entries.data()};
    read_level_characters(map);
    for (int r = 0; r < height; r++)
      for (size_t p = 0; p < pattern[r].size(); p++) {
        const int here = r * width + place + static_cast<int>(p), there = r * width + 1 + p;
        EXPECT_EQ(entries[here], entries[there]) << "row " << r << ", column " << p;
        EXPECT_EQ(graphics[here], graphics[there]) << "row " << r << ", column " << p;
      }
  }
}

TEST_F(ReadLevel, PrintsEveryLookupWithTheMapLines) {
  set_reader_catalogue();
  std::string console = load_text("WW\0\n"s);
  EXPECT_EQ("Locating map '" + path + "'\n" +
                "Loading map...\n"
                "matched tile 'W'to id 2 (Wide)\n"
                "matched tile 'W'to id 2 (Wide)\n"
                "matched tile 'W'to id 2 (Wide)\n"
                "matched tile '\0'to id 7 (Nameless)\n"
                "Loaded map\n"s,
            console);
}

TEST_F(ReadLevel, AMissingFileLeavesTheMapAlone) {
  ASSERT_TRUE(create_level(3, 4));
  int *graphics = levelMap.graphicGrid;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(load_level((folder + "/absent.txt").c_str()));
  EXPECT_EQ("Locating map '" + folder + "/absent.txt'\n", testing::internal::GetCapturedStdout());
  EXPECT_EQ(graphics, levelMap.graphicGrid);
  EXPECT_EQ(3, levelMap.width);
}

// `count` lines of `line`.
std::string lines(int count, const std::string &line) {
  std::string text;
  for (int i = 0; i < count; i++) text += line + "\n";
  return text;
}

// Asked for, the reader counts the whole file's extent, and still reads, and prints,
// only its 30 x 17 cells; the facts it gives are those of the file it read.
TEST_F(ReadLevel, CountsTheWholeFileWhenAsked) {
  static const struct {
    const char *what;
    std::string text;
    long long columns, rows;
  } cases[] = {
      {"an empty file", "", 0, 0},
      {"one screen", lines(17, std::string(30, '#')), 30, 17},
      {"40 x 20", lines(20, std::string(40, '#')), 40, 20},
      {"a last line without its line end, CR LF not counted", "##\r\n#####", 5, 2},
      {"one screen and an empty last line: no row", lines(17, std::string(30, '#')) + "\n", 30, 17},
      {"the same in CR LF", lines(17, std::string(30, '#') + "\r") + "\r\n", 30, 17},
      {"a line of 300 characters on line 30", std::string(29, '\n') + std::string(300, '?') + "\n", 300, 30},
  };
  set_reader_catalogue();
  for (const auto &c : cases) {
    std::string plainConsole = load_text(c.text);
    MapCells plain = map_cells();
    LevelFileFacts facts;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(load_level(path.c_str(), &facts)) << c.what;
    EXPECT_EQ(plainConsole, testing::internal::GetCapturedStdout()) << c.what;
    EXPECT_TRUE(plain == map_cells()) << c.what;
    EXPECT_EQ(c.columns, facts.columns) << c.what;
    EXPECT_EQ(c.rows, facts.rows) << c.what;
    LevelFileFacts now;
    ASSERT_TRUE(stat_level_file(path.c_str(), &now));
    EXPECT_TRUE(same_level_file(facts, now)) << c.what;
  }
}

// The facts tell a file changed since: other bytes of the same size, a file put in its
// place, a removed file; and a Save's facts are those of the file it left.
TEST_F(ReadLevel, FactsTellAChangedFile) {
  set_reader_catalogue();
  write_file(path, "##\n");
  LevelFileFacts before, now;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(load_level(path.c_str(), &before));
  testing::internal::GetCapturedStdout();
  write_file(path, "..\n");
  ASSERT_TRUE(stat_level_file(path.c_str(), &now));
  EXPECT_FALSE(same_level_file(before, now)) << "same size, written later";
  ASSERT_EQ(rename(path.c_str(), (path + ".old").c_str()), 0);
  ASSERT_TRUE(stat_level_file(path.c_str(), &now));
  EXPECT_FALSE(now.exists);
  EXPECT_TRUE(same_level_file(now, LevelFileFacts{}));
  ASSERT_TRUE(create_level(7, 3));
  LevelFileFacts written;
  ASSERT_TRUE(save_level(path.c_str(), &written));
  ASSERT_TRUE(stat_level_file(path.c_str(), &now));
  EXPECT_TRUE(same_level_file(written, now));
  EXPECT_EQ(7, written.columns);
  EXPECT_EQ(3, written.rows);
}

// A catalogue of single-cell entries with short forms of their own.
const char ROUND_TRIP_FORMS[] = "abcdefghijklmnopqrstw0123456789ABCDEFGHIJKL";

void set_round_trip_catalogue() {
  set_catalogue({});
  for (int i = 0; ROUND_TRIP_FORMS[i]; i++) {
    TileDef &def = tileCatalogue.entries[i];
    snprintf(def.name, sizeof def.name, "Tile %d", i);
    def.shortForm = ROUND_TRIP_FORMS[i];
    def.over = i % 32;
    def.down = 1 + i / 32;
    def.width = def.height = 1;
    tileCatalogue.entryByChar[static_cast<unsigned char>(def.shortForm)] = i;
  }
  tileCatalogue.lastEntry = sizeof ROUND_TRIP_FORMS - 1;
}

int pattern_entry(int x, int y) {
  return (x * 7 + y * 3) % static_cast<int>(sizeof ROUND_TRIP_FORMS - 1);
}

// Paints a width x height map with the pattern; (0, 0) is a sky cell.
void paint_pattern(int width, int height) {
  ASSERT_TRUE(create_level(width, height));
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) place_tile(x, y, pattern_entry(x, y));
  }
  place_tile(0, 0, SKY_ENTRY);
}

std::string pattern_text(int width, int height) {
  std::string text;
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) text += ROUND_TRIP_FORMS[(x | y) ? pattern_entry(x, y) : 0];
    text += '\n';
  }
  return text;
}

using RoundTrip = Fixture;

// Saved at its own size, read back as the 30 x 17 top-left corner: sky comes back
// as entry 0, every other cell as the entry painted.
TEST_F(RoundTrip, SavedMapsReadBackAsTheirTopLeftCorner) {
  static const struct {
    int width, height;
  } sizes[] = {
      {30, 17}, {128, 128}, {300, 20},
      {1024, 70},               // more rows than one write chunk holds
      {70000, 17},              // a row longer than a write chunk
  };
  set_round_trip_catalogue();
  for (const auto &size : sizes) {
    paint_pattern(size.width, size.height);
    ASSERT_TRUE(save_level(path.c_str())) << size.width << " x " << size.height;
    EXPECT_EQ(pattern_text(size.width, size.height), read_file(path))
        << size.width << " x " << size.height;
    paint_pattern(30, 17);
    place_tile(0, 0, 0);
    MapCells expected = map_cells();
    load_quietly(path);
    EXPECT_TRUE(expected == map_cells()) << size.width << " x " << size.height;
  }
}

TEST_F(RoundTrip, AnEntryWithoutShortFormIsAZeroByte) {
  set_reader_catalogue();
  ASSERT_TRUE(create_level(3, 1));
  place_tile(0, 0, 1);
  place_tile(1, 0, 7);
  place_tile(2, 0, 1);
  ASSERT_TRUE(save_level(path.c_str()));
  EXPECT_EQ("#\0#\n"s, read_file(path));
  MapCells saved = map_cells();
  load_quietly(path);
  for (int x = 0; x < 3; x++) {
    EXPECT_EQ(saved.entries[x], levelMap.entryGrid[x]) << "column " << x;
    EXPECT_EQ(saved.graphics[x], levelMap.graphicGrid[x]) << "column " << x;
  }
}

using SaveLevel = Fixture;

// Permission bits: the old file's, or for a new file 0666 less the umask.
TEST_F(SaveLevel, KeepsThePermissionBits) {
  static const struct {
    int oldMode;                // -1: no file there yet
    mode_t mask;
    int expected;
  } cases[] = {{0640, 022, 0640}, {0604, 077, 0604}, {-1, 022, 0644}, {-1, 077, 0600}};
  set_reader_catalogue();
  ASSERT_TRUE(create_level(2, 2));
  for (const auto &c : cases) {
    unlink(path.c_str());
    if (c.oldMode >= 0) {
      write_file(path, "old\n");
      chmod(path.c_str(), c.oldMode);
    }
    mode_t before = umask(c.mask);
    bool saved = save_level(path.c_str());
    umask(before);
    struct stat st;
    ASSERT_TRUE(saved && stat(path.c_str(), &st) == 0) << std::oct << c.oldMode;
    EXPECT_EQ(c.expected, static_cast<int>(st.st_mode & 07777))
        << std::oct << c.oldMode << " " << c.mask;
    EXPECT_EQ(std::set<std::string>{"level.txt"}, folder_names(folder));
  }
}

}  // namespace
