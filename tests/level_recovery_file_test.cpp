// The recovery file's format: a snapshot and its journal give back the map, view origin
// and texts they were written from; a file cut at any byte is refused or gives the map
// as a whole record left it; damaged and hostile files are refused with a reason.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "level/recovery_file.h"
#include "level_test_support.h"
#include "tests/recovery_records.h"

namespace {

// A level read back: its header, and the map its cells build.
struct RecoveredLevel {
  RecoveryHeader header;
  MapCells cells;
  int viewRow, viewColumn;
  size_t bytesIgnored;
};

MapCells recovered_cells(const RecoveredLevel &level) { return level.cells; }

// Reads the header of `bytes` and, when it is taken, builds the map from them: the
// graphics and entries, or with `characters` the characters of the cells.
bool read_bytes(const std::string &bytes, RecoveredLevel *level, std::string *why,
                size_t maxCells = 1 << 20, bool characters = false) {
  const unsigned char *data = reinterpret_cast<const unsigned char *>(bytes.data());
  if (!read_recovery_header(data, bytes.size(), maxCells, &level->header, why)) return false;
  LevelMap map = {};
  EXPECT_TRUE(create_map(map, level->header.width, level->header.height));
  build_recovered_cells(data, level->header, map, characters);
  const size_t cells = static_cast<size_t>(map.width) * map.height;
  level->cells = {map.width, map.height, std::vector<int>(map.graphicGrid, map.graphicGrid + cells),
                  std::vector<int>(map.entryGrid, map.entryGrid + cells)};
  level->viewRow = level->header.viewRow;
  level->viewColumn = level->header.viewColumn;
  level->bytesIgnored = level->header.bytesIgnored;
  delete[] map.graphicGrid;
  delete[] map.entryGrid;
  return true;
}

const RecoveryTexts TEXTS = {"/levels/one.txt", "first try",
                             {true, 1, 2, 3, 1700000000, 123456789, 40, 20}, "/levels/one.txt"};

// One step of a session, and the map it leaves.
struct Step {
  std::string bytes;            // the file so far
  MapCells map;
  int viewRow, viewColumn;
  RecoveryTexts texts;
};

// A small session: a snapshot of a 6 x 4 map with a few cells set, then paints, a view
// move and new texts journalled one by one, the state after each kept.
std::vector<Step> session() {
  set_catalogue({{"Sky", '.', 29, 9, 1, 1}, {"A", 'a', 0, 0, 1, 1}, {"B", 'b', 1, 0, 1, 1},
                 {"C", 'c', 2, 0, 1, 1}, {"D", 'd', 3, 0, 1, 1}, {"E", 'e', 4, 0, 1, 1}});
  tileCatalogue.fingerprint = 0x1234567890abcdefull;
  drop_level();
  EXPECT_TRUE(create_level(6, 4));
  levelMap.graphicGrid[3] = 77;
  levelMap.entryGrid[3] = 5;
  levelMap.entryGrid[23] = SKY_ENTRY;
  levelMap.viewColumn = 1;
  std::vector<Step> steps;
  std::string bytes;
  RecoveryTexts texts = TEXTS;
  auto keep = [&] {
    steps.push_back({bytes, map_cells(), levelMap.viewRow, levelMap.viewColumn, texts});
  };
  append_recovery_snapshot(texts, &bytes);
  keep();
  for (int i = 0; i < 3; i++) {
    CellArea cells = {i, 1, 2, 2};
    for (int r = 1; r < 3; r++)
      for (int c = i; c < i + 2; c++) {
        levelMap.graphicGrid[r * 6 + c] = 1000 + i;
        levelMap.entryGrid[r * 6 + c] = i;
      }
    append_recovery_cells(cells, &bytes);
    keep();
  }
  levelMap.viewRow = 2;
  append_recovery_view(&bytes);
  keep();
  texts.path = "/levels/two.txt";
  texts.comments = "";
  texts.file.exists = false;
  append_recovery_texts(texts, &bytes);
  keep();
  return steps;
}

void expect_step(const RecoveredLevel &level, const Step &step, const std::string &what) {
  EXPECT_TRUE(recovered_cells(level) == step.map) << what;
  EXPECT_EQ(step.viewRow, level.viewRow) << what;
  EXPECT_EQ(step.viewColumn, level.viewColumn) << what;
  const RecoveryTexts &texts = level.header.texts;
  EXPECT_EQ(step.texts.path, texts.path) << what;
  EXPECT_EQ(step.texts.comments, texts.comments) << what;
  EXPECT_TRUE(same_level_file(step.texts.file, texts.file)) << what;
  EXPECT_EQ(step.texts.file.columns, texts.file.columns) << what;
  EXPECT_EQ(step.texts.target, texts.target) << what;
}

}  // namespace

TEST(RecoveryFile, GivesBackEveryStepOfASession) {
  std::vector<Step> steps = session();
  for (size_t i = 0; i < steps.size(); i++) {
    RecoveredLevel level;
    std::string why;
    ASSERT_TRUE(read_bytes(steps[i].bytes, &level, &why)) << "step " << i << ": " << why;
    EXPECT_EQ(0u, level.bytesIgnored);
    expect_step(level, steps[i], "step " + std::to_string(i));
  }
}

// A cut inside the snapshot is refused; a cut inside the journal gives the map of the
// last whole record, the cut bytes counted.
TEST(RecoveryFile, ACutAtEveryByteIsRefusedOrGivesTheLastWholeRecord) {
  std::vector<Step> steps = session();
  const std::string &whole = steps.back().bytes;
  for (size_t cut = 0; cut < whole.size(); cut++) {
    RecoveredLevel level;
    std::string why;
    bool read = read_bytes(whole.substr(0, cut), &level, &why);
    size_t last = 0;
    while (last + 1 < steps.size() && steps[last + 1].bytes.size() <= cut) last++;
    if (cut < steps[0].bytes.size()) {
      EXPECT_FALSE(read) << "cut at " << cut;
      EXPECT_FALSE(why.empty()) << "cut at " << cut;
      continue;
    }
    ASSERT_TRUE(read) << "cut at " << cut << ": " << why;
    EXPECT_EQ(cut - steps[last].bytes.size(), level.bytesIgnored) << "cut at " << cut;
    expect_step(level, steps[last], "cut at " + std::to_string(cut));
  }
}

// A large map of one cell kind is a few bytes; so is the journal record of a paint.
TEST(RecoveryFile, ALargeMapAndAPaintOnItAreAFewBytes) {
  drop_level();
  ASSERT_TRUE(create_level(4096, 4096));
  std::string snapshot, paint;
  append_recovery_snapshot(TEXTS, &snapshot);
  EXPECT_LT(snapshot.size(), 300u);
  levelMap.entryGrid[4096 * 4000 + 4000] = 3;
  append_recovery_cells({4000, 4000, 1, 1}, &paint);
  EXPECT_EQ(recovery_cells_size({4000, 4000, 1, 1}), paint.size());
  EXPECT_LT(paint.size(), 40u);
  RecoveredLevel level;
  std::string why;
  ASSERT_TRUE(read_bytes(snapshot + paint, &level, &why, 1 << 24)) << why;
  EXPECT_TRUE(recovered_cells(level) == map_cells());
  drop_level();
}

// Whole records (their checksums hold) that break the rules, and files that are none.
TEST(RecoveryFile, RefusesDamagedAndHostileFiles) {
  std::vector<Step> steps = session();
  const std::string snapshot = steps[0].bytes, whole = steps.back().bytes;
  // A record of `kind` with `payload`, its checksum right.
  const std::string magic(RECOVERY_MAGIC, RECOVERY_MAGIC_SIZE);
  std::string flippedInSnapshot = whole;
  flippedInSnapshot[RECOVERY_MAGIC_SIZE + 9] ^= 1;
  const struct {
    const char *what;
    std::string bytes;
    size_t maxCells = INT_MAX;  // as many as New may make
  } cases[] = {
      {"empty", ""},
      {"another file", "#..#\n"},
      {"a byte of the snapshot flipped", flippedInSnapshot},
      {"a map of more cells than allowed", magic + recovery_record(1, le32({2000, 1000})), 1 << 20},
      {"a negative size", magic + recovery_record(1, le32({-1, 4}))},
      {"two map sizes", snapshot + recovery_record(1, le32({6, 4}))},
      {"cells before the map size", magic + recovery_record(3, le32({0, 0, 1, 1, 5, 5}) + "a")},
      {"cells outside the map", snapshot + recovery_record(3, le32({5, 3, 2, 1, 1, 1}) + "a" + le32({1, 1}) + "a")},
      {"cells at a negative place", snapshot + recovery_record(3, le32({-1, 0, 1, 1, 1, 1}) + "a")},
      {"a cell count that is not the payload's", snapshot + recovery_record(3, le32({0, 0, 2, 2, 1, 1}) + "a")},
      {"an entry no map holds", snapshot + recovery_record(3, le32({0, 0, 1, 1, 7, 256}) + "a")},
      {"an entry below sky", snapshot + recovery_record(3, le32({0, 0, 1, 1, 7, -2}) + "a")},
      {"runs past the map", snapshot + recovery_record(2, le32({1, 0, 0}) + "a")},
      {"no fingerprint", magic + recovery_record(1, le32({1, 1})) + recovery_record(2, le32({1, 0, 0}) + "a")},
      {"a second fingerprint", snapshot + recovery_record(6, le32({1, 2}))},
      // A few bytes that claim a 16384 x 16384 map: one run covers one cell of it.
      {"a map its runs do not cover",
       magic + recovery_record(1, le32({16384, 16384})) + recovery_record(6, le32({1, 2})) + recovery_record(4, le32({0, 0})) +
           recovery_record(5, std::string(72, '\0')) + recovery_record(2, le32({1, 317, 0}) + "."),
       },
      {"a map larger than New may make", magic + recovery_record(1, le32({65536, 65536}))},
      {"a view outside the map", snapshot + recovery_record(4, le32({5, 0}))},
      {"a path too long", snapshot + recovery_record(5, le32({300}) + std::string(300, 'a'))},
      {"a kind no writer makes", snapshot + recovery_record(9, "")},
  };
  for (const auto &c : cases) {
    RecoveredLevel level;
    std::string why;
    EXPECT_FALSE(read_bytes(c.bytes, &level, &why, c.maxCells)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
  // A flipped byte in the journal only ends it there.
  std::string flippedInJournal = whole;
  flippedInJournal[steps[2].bytes.size() + 13] ^= 1;
  RecoveredLevel level;
  std::string why;
  ASSERT_TRUE(read_bytes(flippedInJournal, &level, &why)) << why;
  expect_step(level, steps[2], "flipped in the journal");
  EXPECT_EQ(whole.size() - steps[2].bytes.size(), level.bytesIgnored);
}

// Every cell keeps the character a save writes for it: built with `characters`, the
// entry grid holds them, whatever the entries.
TEST(RecoveryFile, KeepsTheCharacterOfEveryCell) {
  std::vector<Step> steps = session();
  for (size_t i = 0; i < steps.size(); i++) {
    RecoveredLevel level;
    std::string why;
    ASSERT_TRUE(read_bytes(steps[i].bytes, &level, &why, 1 << 20, true)) << why;
    EXPECT_EQ(level.header.fingerprint, 0x1234567890abcdefull);
    EXPECT_TRUE(level.header.charactersKept);
    std::vector<int> characters;
    for (int entry : steps[i].map.entries)
      characters.push_back(static_cast<unsigned char>(level_character(entry)));
    EXPECT_EQ(level.cells.entries, characters) << "step " << i;
  }
}

// A snapshot of more runs than one record holds spans several records.
TEST(RecoveryFile, ASnapshotOfManyRunsReadsBack) {
  set_catalogue({{"Sky", '.', 29, 9, 1, 1}, {"A", 'a', 0, 0, 1, 1}});
  drop_level();
  ASSERT_TRUE(create_level(300, 300));
  for (int cell = 0; cell < 300 * 300; cell++) levelMap.entryGrid[cell] = cell % 2;
  std::string bytes;
  append_recovery_snapshot(TEXTS, &bytes);
  RecoveredLevel level;
  std::string why;
  ASSERT_TRUE(read_bytes(bytes, &level, &why)) << why;
  EXPECT_TRUE(level.cells == map_cells());
  drop_level();
}

// The earlier version's files kept entries alone: they are read, their characters
// those of their entries under the catalogue now.
TEST(RecoveryFile, ReadsTheEarlierVersionsFiles) {
  set_catalogue({{"Sky", '.', 29, 9, 1, 1}, {"A", 'a', 0, 0, 1, 1}});
  const std::string bytes = std::string(RECOVERY_MAGIC_ENTRIES_ONLY, RECOVERY_MAGIC_SIZE) +
                            recovery_record(1, le32({3, 1})) + recovery_record(4, le32({0, 1})) +
                            recovery_record(5, std::string(68, '\0')) +
                            recovery_record(2, le32({2, 33, 1, 1, 317, 0})) +
                            recovery_record(3, le32({2, 0, 1, 1, 44, 1}));
  RecoveredLevel level;
  std::string why;
  ASSERT_TRUE(read_bytes(bytes, &level, &why)) << why;
  EXPECT_FALSE(level.header.charactersKept);
  EXPECT_TRUE(level.cells == (MapCells{3, 1, {33, 33, 44}, {1, 1, 1}}));
  EXPECT_EQ(level.viewColumn, 1);
  ASSERT_TRUE(read_bytes(bytes, &level, &why, 1 << 20, true)) << why;
  EXPECT_EQ(level.cells.entries, (std::vector<int>{'a', 'a', 'a'}));
}
