// The editor's own recovery file as the event loop keeps it, in process: a snapshot at
// the first change, a few bytes a paint after it even on a 4096 x 4096 map, a snapshot
// again (renamed over the file) after an undo too large to journal, and no file once
// the level counts as saved. Each state is read back with the recovery reader.
#include <FL/Fl.H>
#include <sys/stat.h>
#include <unistd.h>

#include "app/app.h"
#include "level/recovery_file.h"
#include "testkit/xvfb.h"
#include "tests/level_test_support.h"

#include <FL/x.H>  // last: Xlib's macros clash with names in the headers above

namespace {

// The one recovery file in the working folder, read back; false when there is not one.
bool read_own_file(RecoveredLevel *level, std::string *name = nullptr) {
  std::vector<std::string> names;
  for (const std::string &n : folder_names("."))
    if (n.rfind(RECOVERY_FILE_PREFIX, 0) == 0) names.push_back(n);
  if (names.size() != 1) return false;
  if (name) *name = names[0];
  const std::string bytes = read_file(names[0]);
  std::string why;
  return read_recovery(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(),
                       1 << 25, level, &why) &&
         level->bytesIgnored == 0;
}

MapCells cells_of(const RecoveredLevel &level) {
  return {level.width, level.height, std::vector<int>(level.graphics.begin(), level.graphics.end()),
          std::vector<int>(level.entries.begin(), level.entries.end())};
}

off_t own_file_size() {
  for (const std::string &n : folder_names("."))
    if (n.rfind(RECOVERY_FILE_PREFIX, 0) == 0) {
      struct stat st;
      return stat(n.c_str(), &st) == 0 ? st.st_size : -1;
    }
  return -1;
}

// One turn of the event loop: the recovery check runs in it.
void turn() { Fl::check(); }

}  // namespace

TEST(CommandsRecoveryJournal, KeepsTheFileAsTheMapIsAndCompactsIt) {
  ASSERT_TRUE(start_xvfb());
  fl_open_display();
  TestFolder folder;
  ASSERT_EQ(chdir(folder.path.c_str()), 0);
  set_catalogue({{"Sky", '.', 29, 9, 1, 1}, {"Ground", '#', 0, 0, 1, 1}, {"Coin", 'o', 1, 0, 1, 1}});
  start_recovery();
  ASSERT_TRUE(create_level(4096, 4096));
  clear_history();
  turn();
  EXPECT_EQ(own_file_size(), -1) << "a file while nothing is unsaved";

  // The first paint writes the snapshot, small for a map of one kind of cell.
  paint_tile(5, 5, 1);
  turn();
  RecoveredLevel level;
  std::string name;
  ASSERT_TRUE(read_own_file(&level, &name));
  EXPECT_TRUE(cells_of(level) == map_cells());
  const off_t snapshot = own_file_size();
  EXPECT_LT(snapshot, 4096);
  // Each later paint adds one small record.
  for (int i = 0; i < 10; i++) {
    paint_tile(100 + i, 4000, 2);
    turn();
  }
  EXPECT_LE(own_file_size() - snapshot, 10 * 40);
  levelMap.viewRow = 77;
  strcpy(levelComments, "windy");
  turn();
  ASSERT_TRUE(read_own_file(&level));
  EXPECT_TRUE(cells_of(level) == map_cells());
  EXPECT_EQ(level.viewRow, 77);
  EXPECT_EQ(level.texts.comments, "windy");

  // An undo of a group spanning the map restores more cells than a record should
  // hold: the next turn writes a snapshot instead, under the same name.
  paint_tile(4000, 4000, 2);
  paint_tile(0, 0, 2);
  turn();
  undo_edits();
  turn();
  std::string after;
  ASSERT_TRUE(read_own_file(&level, &after));
  EXPECT_EQ(after, name);
  EXPECT_TRUE(cells_of(level) == map_cells());
  EXPECT_LT(own_file_size(), snapshot + 1024) << "not a snapshot";

  // Unsaved no more: the file goes.
  clear_history();
  turn();
  EXPECT_EQ(own_file_size(), -1);
  discard_recovery();
}
