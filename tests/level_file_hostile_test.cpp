// Hostile level files and hostile tile positions, read through load_level from real
// files: each case names what the read must make of the hostile part, and both grids
// must equal those of a tame file plus that change, so that nothing else changed.
// (Saves that cannot complete are shown by the level tests and, end to end, by the
// hostile command tests.)
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <string>

#include "tests/level_test_support.h"

namespace {

enum { SKY, GROUND, PAIR, FAR, BELOW, NAMELESS };

// Single cells, a 2 x 1 tile, and tiles whose sheet position or size sits at the
// ends of an int, as a hostile "Scenery.txt" can give them.
void set_hostile_catalogue() {
  set_catalogue({{"Sky", '.', 29, 9, 1, 1},
                 {"Ground", '#', 1, 0, 1, 1},
                 {"Pair", 'P', 4, 2, 2, 1},
                 {"Far", 'F', INT_MAX, INT_MAX, 2, 2},
                 {"Below", 'N', INT_MIN, -5, INT_MAX, -4},
                 {"Nameless", '\0', 7, 0, 1, 1}});
}

// The graphic the game's 32-bit arithmetic gives sheet column `over`, row `down`.
int wrapped(long long over, long long down) {
  return static_cast<int>(static_cast<uint32_t>(down * 32 + over));
}

MapCells read_level_bytes(const TestFolder &folder, const std::string &bytes) {
  write_file(folder.path + "/level.txt", bytes);
  testing::internal::CaptureStdout();
  bool read = load_level((folder.path + "/level.txt").c_str());
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(read);
  return map_cells();
}

void set_cell(MapCells &map, int x, int y, int entry, int graphic) {
  map.entries[y * map.width + x] = entry;
  map.graphics[y * map.width + x] = graphic;
}

struct HostileLevel {
  const char *description;
  std::string hostile;
  std::string tame;
  void (*adjust)(MapCells &);   // what the hostile file changes against the tame one
};

const HostileLevel LEVELS[] = {
    {"a line of 300 characters is one row", std::string(300, '#') + "\nP\n",
     std::string(30, '#') + "\nP\n", nullptr},
    {"a line of 100,000 characters is one row", std::string(100000, '#') + "\n#\n",
     std::string(30, '#') + "\n#\n", nullptr},
    {"a zero byte is a cell of the entry without a short form",
     std::string("#\0#\n#\n", 6), "#.#\n#\n",
     [](MapCells &m) { set_cell(m, 1, 0, NAMELESS, 7); }},
    {"CR LF line ends are no cells", "#P\r\n#\r\n", "#P\n#\n", nullptr},
    {"a lone CR inside a line is a cell", "#\r#\n", "#.#\n", nullptr},
    {"a CR as the file's last byte ends its line and is no cell", "#\n#\r", "#\n#\n", nullptr},
    {"a tile at the top of an int's sheet positions", "F#\nFF\n", ".#\n..\n",
     [](MapCells &m) {
       for (int cell : {0, 30, 31}) {
         m.entries[cell] = FAR;
         m.graphics[cell] = wrapped(INT_MAX, INT_MAX);
       }
     }},
    {"a tile at the bottom of an int's, with a negative height", "N\n", ".\n",
     [](MapCells &m) { set_cell(m, 0, 0, BELOW, wrapped(INT_MIN, -5)); }},
};

TEST(HostileLevel, ReadsOnlyWhatItSays) {
  set_hostile_catalogue();
  TestFolder folder;
  for (const HostileLevel &c : LEVELS) {
    MapCells hostile = read_level_bytes(folder, c.hostile);
    MapCells expected = read_level_bytes(folder, c.tame);
    if (c.adjust) c.adjust(expected);
    EXPECT_TRUE(hostile == expected) << c.description;
  }
}

// Painting the hostile tiles writes the wrapped graphics and nothing past the map.
TEST(HostileLevel, PaintsTilesAtTheEndsOfAnInt) {
  set_hostile_catalogue();
  ASSERT_TRUE(create_level(3, 2));
  place_tile(2, 1, FAR);
  place_tile(0, 0, BELOW);
  MapCells map = map_cells();
  EXPECT_EQ(map.entries, (std::vector<int>{0, 0, 0, 0, 0, FAR}));
  EXPECT_EQ(map.graphics[5], wrapped(INT_MAX, INT_MAX));
  EXPECT_EQ(map.graphics[0], 0) << "a tile -4 cells high covers no cell";
}

// A folder opens for reading on this system, a FIFO opens for a read that waits for a
// writer, a device never ends: none is a level. The map in memory (maybe unsaved work)
// stays as it was, nothing past the first line is printed, and no descriptor stays open.
TEST(HostileLevel, FilesThatAreNotRegularAreNoLevelFiles) {
  set_hostile_catalogue();
  TestFolder folder;
  const std::string fifo = folder.path + "/fifo.txt", zero = folder.path + "/zero.txt";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
  ASSERT_TRUE(create_level(40, 20));
  place_tile(3, 4, GROUND);
  MapCells before = map_cells();
  for (const std::string &path : {folder.path, fifo, zero}) {
    testing::internal::CaptureStdout();
    const int open = open_descriptors();
    EXPECT_FALSE(load_level(path.c_str())) << path;
    EXPECT_EQ(open_descriptors(), open) << path;
    EXPECT_EQ("Locating map '" + path + "'\n", testing::internal::GetCapturedStdout());
    EXPECT_TRUE(map_cells() == before) << path;
  }
}

}  // namespace
