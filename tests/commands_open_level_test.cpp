// The open level's operations for New and Open, in-process: what each changes (the map,
// the path, the file's facts, the history) and what a refused one leaves, that the map's
// listeners hear of a replaced map once, and that the grids of the map replaced are
// given back.
#include <gtest/gtest.h>
#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cerrno>
#include <cstring>
#include <string>

#include "app/app.h"
#include "tests/level_test_support.h"

namespace {

// Three lines of the one tile's character: Open's map holds it at its top-left.
const char LEVEL_TEXT[] = "aaa\naaa\naaa\n";

struct OpenLevel : testing::Test {
  void SetUp() override {
    set_catalogue({{"Sky", '.', 0, 9, 1, 1}, {"A", 'a', 1, 0, 1, 1}});
    ASSERT_FALSE(scratch.path.empty());
    write_file(scratch.path + "/level.txt", LEVEL_TEXT);
    // The lookup lines of every read are not this test's business.
    levelConsole = [](const char *) {};
    listening = listen_to_map({nullptr, [this] { replacedTold++; }});
  }
  // The level before each operation: 8 x 8 with one paint unsaved, named for a file.
  void level_before() {
    ASSERT_TRUE(create_level(8, 8));
    clear_history();
    paint_tile(1, 1, 1);
    name_missing_level_file("before.txt");
    replacedTold = 0;
  }
  void TearDown() override {
    stop_listening_to_map(listening);
    levelConsole = nullptr;
  }
  TestFolder scratch;
  int listening = -1;
  int replacedTold = 0;
};

// Each operation from the level before: New and Open replace the map, start its history
// afresh and tell the listeners once; a refused one leaves everything as it was.
TEST_F(OpenLevel, NewAndOpenReplaceTheLevelOrLeaveItWhole) {
  static const struct {
    const char *what;
    bool (*run)(const std::string &folder);
    bool succeeds;
    int width, height;          // the map after it
    const char *path;           // levelPath after it, within the scratch folder when it begins with "/"
    int errorNumber;            // errno after a refusal
  } cases[] = {
      {"New", [](const std::string &) { return start_new_level(40, 20); }, true, 40, 20, "", 0},
      {"New of a size that cannot exist",
       [](const std::string &) { return start_new_level(-1, 20); }, false, 8, 8, "before.txt", 0},
      {"Open", [](const std::string &f) { return open_level_file((f + "/level.txt").c_str()); },
       true, SCREEN_COLUMNS, SCREEN_ROWS, "/level.txt", 0},
      {"Open of a name with no file",
       [](const std::string &f) { return open_level_file((f + "/missing.txt").c_str()); }, false,
       8, 8, "before.txt", ENOENT},
  };
  for (const auto &c : cases) {
    level_before();
    errno = 0;
    ASSERT_EQ(c.run(scratch.path), c.succeeds) << c.what;
    if (c.errorNumber) {
      EXPECT_EQ(errno, c.errorNumber) << c.what;
    }
    EXPECT_EQ(levelMap.width, c.width) << c.what;
    EXPECT_EQ(levelMap.height, c.height) << c.what;
    const std::string path = c.path[0] == '/' ? scratch.path + c.path : c.path;
    EXPECT_EQ(std::string(levelPath), path) << c.what;
    EXPECT_EQ(replacedTold, c.succeeds ? 1 : 0) << c.what;
    EXPECT_EQ(changeCount, c.succeeds ? 0 : 1) << c.what;
    EXPECT_EQ(undoStack.size(), c.succeeds ? 0u : 1u) << c.what;
  }
  ASSERT_TRUE(open_level_file((scratch.path + "/level.txt").c_str()));
  EXPECT_TRUE(levelFile.exists);
  EXPECT_EQ(levelFile.columns, 3);
  EXPECT_EQ(levelFile.rows, 3);
  EXPECT_EQ(levelMap.entryGrid[2 * SCREEN_COLUMNS + 2], 1) << "the file's cells";
}

// A recovered level handed over: its grids taken as built, its texts as kept, unsaved,
// the listeners told once; the file its recovery file recorded stays the one its first
// Save compares until the level is written or replaced.
TEST_F(OpenLevel, ARecoveredLevelIsAdoptedUntilItIsWrittenOrReplaced) {
  static const struct {
    const char *what;
    void (*then)(const std::string &folder);
    bool stillCompared;
  } cases[] = {
      {"nothing yet", [](const std::string &) {}, true},
      {"Save As", [](const std::string &f) {
         name_level_file((f + "/out.txt").c_str());
         ASSERT_TRUE(write_level_file());
       }, false},
      {"New", [](const std::string &) { ASSERT_TRUE(start_new_level(4, 4)); }, false},
      {"Open", [](const std::string &f) { ASSERT_TRUE(open_level_file((f + "/level.txt").c_str())); },
       false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    level_before();
    LevelMap map = {};
    ASSERT_TRUE(create_map(map, 5, 6));
    map.entryGrid[7] = 1;
    map.viewRow = 2;
    int *grid = map.entryGrid;
    adopt_recovered_level(map, {"kept.txt", "windy", {}, "/levels/kept.txt"});
    EXPECT_EQ(levelMap.entryGrid, grid);
    EXPECT_EQ(map.entryGrid, nullptr);
    EXPECT_EQ(levelMap.viewRow, 2);
    EXPECT_EQ(std::string(levelPath), "kept.txt");
    EXPECT_EQ(std::string(levelComments), "windy");
    EXPECT_EQ(changeCount, 1);
    EXPECT_TRUE(undoStack.empty());
    EXPECT_EQ(replacedTold, 1);
    c.then(scratch.path);
    const std::string *target = recovered_level_target();
    EXPECT_EQ(target != nullptr, c.stillCompared);
    if (target) {
      EXPECT_EQ(*target, "/levels/kept.txt");
    }
  }
}

// The heap's bytes in use: the small blocks and the mapped ones, where large grids go.
// The sanitizer build's allocator is its own, which the C library does not count.
size_t heap_in_use() {
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// The grids of the map that New or Open replaced are given back: a hundred replacements
// hold no more of the heap than one, and the sanitizer build's leak check finds none of
// them lost.
TEST_F(OpenLevel, TheReplacedMapsGridsAreGivenBack) {
  const std::string file = scratch.path + "/level.txt";
  static const struct {
    const char *what;
    bool (*replace)(const std::string &file);
    size_t gridBytes;           // of one map it makes
  } cases[] = {
      {"New", [](const std::string &) { return start_new_level(256, 256); },
       2 * 256 * 256 * sizeof(int)},
      {"Open", [](const std::string &f) { return open_level_file(f.c_str()); },
       2 * SCREEN_COLUMNS * SCREEN_ROWS * sizeof(int)},
  };
  const int REPLACEMENTS = 100;
  for (const auto &c : cases) {
    ASSERT_TRUE(c.replace(file)) << c.what;
    const size_t before = heap_in_use();
    for (int k = 0; k < REPLACEMENTS; k++) ASSERT_TRUE(c.replace(file)) << c.what;
#if defined(__SANITIZE_ADDRESS__)
    (void)before;
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << c.what;
#else
    EXPECT_LT(heap_in_use(), before + REPLACEMENTS / 2 * c.gridBytes) << c.what;
#endif
  }
}

}  // namespace
