// The level grids: creating a map (and refusing one that cannot exist) and laying
// tiles into it, edges and oversized tiles included.
#include <sys/resource.h>
#include <sys/wait.h>

#include <climits>

#include <gtest/gtest.h>

#include "level_test_support.h"

namespace {

void set_test_catalogue() {
  set_catalogue({
      {"Sky", '.', 4, 2, 1, 1},
      {"Block", 'B', 10, 3, 2, 2},
      {"Giant", 'G', 0, 20, 50, 50},
  });
}

TEST(CreateLevel, MakesZeroFilledGridsAndResetsTheView) {
  levelMap.viewRow = 5;
  levelMap.viewColumn = 7;
  ASSERT_TRUE(create_level(40, 20));
  EXPECT_EQ(40, levelMap.width);
  EXPECT_EQ(20, levelMap.height);
  EXPECT_EQ(0, levelMap.viewRow);
  EXPECT_EQ(0, levelMap.viewColumn);
  MapCells map = map_cells();
  EXPECT_EQ(std::vector<int>(800, 0), map.graphics);
  EXPECT_EQ(std::vector<int>(800, 0), map.entries);
}

// A refused size leaves the map, its grids and its view origin exactly as they were.
TEST(CreateLevel, RefusesSizesThatCannotExist) {
  static const struct {
    int width, height;
  } cases[] = {
      {-1, 10}, {10, -1}, {INT_MIN, INT_MIN},
      {65536, 32768},     // 2^31 cells: one more than an int holds
      {INT_MAX, 2},
  };
  ASSERT_TRUE(create_level(3, 2));
  levelMap.graphicGrid[5] = 99;
  levelMap.viewRow = 1;
  int *graphics = levelMap.graphicGrid;
  for (const auto &c : cases) {
    EXPECT_FALSE(create_level(c.width, c.height)) << c.width << " x " << c.height;
    EXPECT_EQ(graphics, levelMap.graphicGrid) << c.width << " x " << c.height;
    EXPECT_EQ(3, levelMap.width);
    EXPECT_EQ(2, levelMap.height);
    EXPECT_EQ(99, levelMap.graphicGrid[5]);
    EXPECT_EQ(1, levelMap.viewRow);
  }
}

// Run in a child whose address space is capped, so the 6 GB grids cannot be had.
TEST(CreateLevel, RefusesGridsThatCannotBeAllocated) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the cap allows";
#endif
  ASSERT_TRUE(create_level(3, 2));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit cap = {1UL << 30, 1UL << 30};
    setrlimit(RLIMIT_AS, &cap);
    int *graphics = levelMap.graphicGrid;
    bool refused = !create_level(40000, 40000);
    _exit(refused && levelMap.graphicGrid == graphics && levelMap.width == 3 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST(PlaceTile, DoesNothingBeforeAnyMapExists) {
  set_test_catalogue();
  drop_level();
  place_tile(0, 0, 1);
  EXPECT_EQ(nullptr, levelMap.graphicGrid);
  EXPECT_EQ(0, levelMap.width);
}

// Each case paints one tile into an empty 8 x 10 map; `cells` are all the cells
// it may change, every other cell must keep graphic 0 and entry 0.
TEST(PlaceTile, WritesTheCoveredCellsInsideTheMap) {
  static const struct {
    const char *what;
    int x, y, entry;
    std::vector<Cell> cells;
  } cases[] = {
      {"sky keeps -1 and borrows entry 0's graphic", 2, 3, SKY_ENTRY, {{2, 3, 68, -1}}},
      {"2 x 2 block", 5, 7, 1, {{5, 7, 106, 1}, {6, 7, 107, 1}, {5, 8, 138, 1}, {6, 8, 139, 1}}},
      {"last column: nothing wraps into the next row", 7, 2, 1, {{7, 2, 106, 1}, {7, 3, 138, 1}}},
      {"last row", 3, 9, 1, {{3, 9, 106, 1}, {4, 9, 107, 1}}},
      {"above and left of the map", -1, -1, 1, {{0, 0, 139, 1}}},
      {"entirely outside", 8, 0, 1, {}},
      {"no catalogue slot", 0, 0, MAX_TILE_DEFS, {}},
  };
  set_test_catalogue();
  for (const auto &c : cases) {
    ASSERT_TRUE(create_level(8, 10));
    place_tile(c.x, c.y, c.entry);
    EXPECT_TRUE(map_with(8, 10, c.cells) == map_cells()) << c.what;
  }
}

TEST(PlaceTile, ClipsATileLargerThanTheMap) {
  set_test_catalogue();
  ASSERT_TRUE(create_level(20, 20));
  place_tile(-10, -5, 2);
  for (int y = 0; y < 20; y++) {
    for (int x = 0; x < 20; x++) {
      int cell = y * 20 + x;
      ASSERT_EQ(2, levelMap.entryGrid[cell]) << x << "," << y;
      ASSERT_EQ((x + 10) + (20 + y + 5) * 32, levelMap.graphicGrid[cell]) << x << "," << y;
    }
  }
}

}  // namespace
