// The edit history: grouping by entry, changeCount, redo after a new paint, blocks
// at the map's edges and larger than 3 x 3, and entries restored with graphics.
#include <gtest/gtest.h>

#include "level_test_support.h"

namespace {

enum { SKY, A, B, BIG, HUGE_TILE };

int told;                       // the map's listener's calls seen
CellArea restored;              // the area the last of them was told
void count_told(const CellArea &area) {
  told++;
  restored = area;
}

struct History : testing::Test {
  void SetUp() override {
    set_catalogue({
        {"Sky", '.', 0, 9, 1, 1},
        {"A", 'a', 1, 0, 1, 1},
        {"B", 'b', 2, 0, 1, 1},
        {"Big", 'G', 4, 1, 2, 2},
        {"Huge", 'H', 8, 2, 4, 4},
    });
    ASSERT_TRUE(create_level(6, 5));
    clear_history();
    told = 0;
    listening = listen_to_map({count_told, nullptr});
  }
  void TearDown() override { stop_listening_to_map(listening); }
  int listening;
};

// Every cell a different graphic and entry, so a wrong restore shows.
void fill_background() {
  for (int i = 0; i < levelMap.width * levelMap.height; i++) {
    levelMap.graphicGrid[i] = 1000 + i;
    levelMap.entryGrid[i] = i % 3;
  }
}

TEST_F(History, UndoAndRedoOnEmptyStacksDoNothing) {
  fill_background();
  MapCells before = map_cells();
  changeCount = 5;
  undo_edits();
  redo_edits();
  EXPECT_TRUE(before == map_cells());
  EXPECT_EQ(5, changeCount);
  EXPECT_EQ(0, told);
}

TEST_F(History, OneStepUndoesTheWholeGroupOfOneEntry) {
  fill_background();
  MapCells start = map_cells();
  paint_tile(0, 0, A);
  paint_tile(3, 1, A);
  paint_tile(5, 4, A);
  MapCells afterA = map_cells();
  paint_tile(3, 1, B);
  EXPECT_EQ(4, changeCount);
  told = 0;
  undo_edits();
  EXPECT_TRUE(afterA == map_cells());
  EXPECT_EQ(3, changeCount);
  undo_edits();
  EXPECT_TRUE(start == map_cells());
  EXPECT_EQ(2, changeCount);
  EXPECT_EQ(2, told);
  EXPECT_TRUE(undoStack.empty());
  EXPECT_EQ(4u, redoStack.size());
}

// A drag over one cell twice within a group: undo gives the state before the
// group, redo the state after it, and the stacks return to the same order.
TEST_F(History, RedoReturnsACellPaintedTwiceInOneGroup) {
  fill_background();
  paint_tile(2, 2, B);
  MapCells before = map_cells();
  paint_tile(1, 1, A);
  paint_tile(2, 1, A);
  levelMap.graphicGrid[1 * 6 + 1] = 777;  // as if a different tile had been laid
  paint_tile(1, 1, A);
  MapCells after = map_cells();
  std::vector<int> order;
  for (const EditRecord &r : undoStack) order.push_back(r.x * 10 + r.y);
  undo_edits();
  EXPECT_TRUE(before == map_cells());
  redo_edits();
  EXPECT_TRUE(after == map_cells());
  std::vector<int> orderAfter;
  for (const EditRecord &r : undoStack) orderAfter.push_back(r.x * 10 + r.y);
  EXPECT_EQ(order, orderAfter);
  EXPECT_TRUE(redoStack.empty());
}

TEST_F(History, ANewPaintEmptiesRedo) {
  paint_tile(0, 0, A);
  undo_edits();
  paint_tile(1, 0, B);
  MapCells now = map_cells();
  told = 0;
  redo_edits();
  EXPECT_TRUE(now == map_cells());
  EXPECT_TRUE(redoStack.empty());
  EXPECT_EQ(0, told);
}

// A save resets changeCount (the Save command does that); undo past it is a change.
TEST_F(History, ChangeCountThroughSaveUndoAndRedo) {
  static const struct {
    const char *step;
    void (*apply)();
    int expected;
  } steps[] = {
      {"paint", [] { paint_tile(0, 0, A); }, 1},
      {"paint the same entry", [] { paint_tile(1, 0, A); }, 2},
      {"save", [] { changeCount = 0; }, 0},
      {"undo", undo_edits, -1},
      {"redo", redo_edits, 0},
      {"undo", undo_edits, -1},
      {"undo with nothing left", undo_edits, -1},
      {"clear", clear_history, 0},
  };
  for (const auto &s : steps) {
    s.apply();
    EXPECT_EQ(s.expected, changeCount) << s.step;
  }
  EXPECT_TRUE(undoStack.empty() && redoStack.empty());
}

TEST_F(History, AfterUndoASaveWritesWhatIsShown) {
  TestFolder scratch;
  ASSERT_FALSE(scratch.path.empty());
  std::string path = scratch.path + "/level.txt";
  ASSERT_TRUE(create_level(3, 1));
  paint_tile(0, 0, B);
  paint_tile(0, 0, A);
  paint_tile(1, 0, SKY_ENTRY);
  undo_edits();
  undo_edits();
  ASSERT_TRUE(save_level(path.c_str()));
  EXPECT_EQ("b..\n", read_file(path));
  redo_edits();
  redo_edits();
  ASSERT_TRUE(save_level(path.c_str()));
  EXPECT_EQ("a..\n", read_file(path));
  EXPECT_EQ(SKY_ENTRY, levelMap.entryGrid[1]);
}

// Each block is painted over the background of the 6 x 5 map; one undo must bring
// back every cell, one redo the painted state, and no cell outside the block moves.
TEST_F(History, BlocksAtTheEdgesAndLargerThanThreeByThree) {
  static const struct {
    const char *what;
    int x, y, entry;
  } cases[] = {
      {"2 x 2 in the last column", 5, 1, BIG},
      {"2 x 2 in the last row", 2, 4, BIG},
      {"2 x 2 above and left of the map", -1, -1, BIG},
      {"4 x 4 inside", 1, 0, HUGE_TILE},
      {"4 x 4 over the bottom-right corner", 4, 3, HUGE_TILE},
      {"4 x 4 over the top-left corner", -2, -3, HUGE_TILE},
      {"4 x 4 entirely outside", 6, 0, HUGE_TILE},
  };
  for (const auto &c : cases) {
    fill_background();
    clear_history();
    MapCells before = map_cells();
    paint_tile(c.x, c.y, c.entry);
    MapCells after = map_cells();
    undo_edits();
    EXPECT_TRUE(before == map_cells()) << c.what;
    redo_edits();
    EXPECT_TRUE(after == map_cells()) << c.what;
  }
}

// The map's listeners are told the smallest rectangle that holds every cell a step
// restored, clipped to the map; undo and redo of one group tell the same, and a step
// that restored no cell tells no one.
TEST_F(History, ListenersAreToldTheCellsRestored) {
  static const struct {
    const char *what;
    std::vector<std::pair<int, int>> paints;   // top-left cells, one group of BIG
    CellArea expected;
  } cases[] = {
      {"one 2 x 2 block", {{1, 1}}, {1, 1, 2, 2}},
      {"a stroke from corner to corner", {{0, 0}, {2, 1}, {4, 3}}, {0, 0, 6, 5}},
      {"a block over the bottom-right corner", {{5, 4}}, {5, 4, 1, 1}},
      {"a block above and left of the map", {{-1, -1}}, {0, 0, 1, 1}},
      {"blocks outside the map and one inside", {{7, 0}, {2, 2}, {0, 9}}, {2, 2, 2, 2}},
  };
  for (const auto &c : cases) {
    clear_history();
    for (const auto &p : c.paints) paint_tile(p.first, p.second, BIG);
    for (void (*step)() : {undo_edits, redo_edits}) {
      restored = {-1, -1, -1, -1};
      step();
      EXPECT_EQ(c.expected.x, restored.x) << c.what;
      EXPECT_EQ(c.expected.y, restored.y) << c.what;
      EXPECT_EQ(c.expected.width, restored.width) << c.what;
      EXPECT_EQ(c.expected.height, restored.height) << c.what;
    }
  }
  clear_history();
  paint_tile(6, 0, HUGE_TILE);
  told = 0;
  undo_edits();
  EXPECT_EQ(0, told) << "a block wholly outside the map";
}

TEST_F(History, ARecordWithoutALevelSavesNothing) {
  drop_level();
  paint_tile(0, 0, HUGE_TILE);
  paint_tile(0, 0, A);
  EXPECT_EQ(2, changeCount);
  undo_edits();
  undo_edits();
  EXPECT_EQ(0, changeCount);
  EXPECT_EQ(nullptr, levelMap.graphicGrid);
  EXPECT_EQ(0, told);
}

}  // namespace
