// Fuzz target: the level reader on arbitrary bytes, with a fixed catalogue that holds
// tiles of every shape the reader's rules care about and a few hostile ones (sizes and
// sheet positions at the ends of an int). After the read: the map is one screen, its
// entries survive a save and a second read, and paints undone restore it exactly.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "level/level.h"

static const char FIXED_SCENERY[] =
    "[Sky]\nShortForm = .\nOver = 29\nDown = 9\n"
    "[Ground]\nShortForm = #\nType = SolidGround\nOver = 1\n"
    "[Brick]\nShortForm = B\nOver = 2\nDown = 1\nWidth = 1\n"
    "[Pole]\nShortForm = |\nOver = 5\nDown = 2\nHeight = 1\n"
    "[Block]\nShortForm = Q\nOver = 6\nDown = 3\nWidth = 1\nHeight = 1\n"
    "[Big]\nShortForm = G\nOver = 10\nDown = 4\nWidth = 3\nHeight = 3\n"
    "[Wide]\nShortForm = W\nOver = 0\nDown = 70\nWidth = 2147483647\n"
    "[Far]\nShortForm = F\nOver = 2147483647\nDown = 2147483647\nWidth = 1\nHeight = 1\n"
    "[Below]\nShortForm = N\nOver = -2147483648\nDown = -5\nWidth = 2\nHeight = -5\n"
    "[Start]\nShortForm = M\nOver = 3\n"
    "[Nameless]\nShortForm = \nOver = 7\nWidth = 1\n"
    "[End]\nShortForm = e\n";

static void load_fixed_catalogue() {
  memset(&tileCatalogue, 0, sizeof tileCatalogue);
  FILE *in = fmemopen(const_cast<char *>(FIXED_SCENERY), sizeof FIXED_SCENERY - 1, "r");
  parse_scenery(in);
  fclose(in);
}

// A save syncs its file and folder to the disk; in memory that costs nothing, so the
// fuzzer spends its time on the reader and the writer instead of waiting for a disk.
static std::string scratch_file(const char *tag) {
  static const char *folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  char name[80];
  snprintf(name, sizeof name, "%s/tarnby-level-fuzz-%d-%s", folder, static_cast<int>(getpid()),
           tag);
  return name;
}

static bool write_file(const std::string &path, const uint8_t *data, size_t size) {
  FILE *out = fopen(path.c_str(), "wb");
  if (!out) return false;
  bool ok = fwrite(data, 1, size, out) == size;
  return fclose(out) == 0 && ok;
}

static void remove_scratch_files() {
  unlink(scratch_file("in").c_str());
  unlink(scratch_file("out").c_str());
}

static std::vector<int> grid(const int *cells) {
  return std::vector<int>(cells, cells + levelMap.width * levelMap.height);
}

// Paints derived from the input's bytes, then undoes them all: the grids must be as
// read, and redoing them all must give the painted grids back.
static void check_history(const uint8_t *data, size_t size) {
  std::vector<int> graphics = grid(levelMap.graphicGrid), entries = grid(levelMap.entryGrid);
  clear_history();
  for (size_t i = 0; i + 2 < size && i < 96; i += 3) {
    int entry = data[i] % (tileCatalogue.lastEntry + 2) - 1;
    int x = data[i + 1] % 40 - 5, y = data[i + 2] % 27 - 5;
    paint_tile(x, y, entry);
  }
  std::vector<int> paintedGraphics = grid(levelMap.graphicGrid);
  std::vector<int> paintedEntries = grid(levelMap.entryGrid);
  while (!undoStack.empty()) undo_edits();
  if (grid(levelMap.graphicGrid) != graphics || grid(levelMap.entryGrid) != entries) abort();
  while (!redoStack.empty()) redo_edits();
  if (grid(levelMap.graphicGrid) != paintedGraphics || grid(levelMap.entryGrid) != paintedEntries)
    abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool ready = false;
  if (!ready) {
    if (!freopen("/dev/null", "w", stdout)) abort();  // the reader's console lines
    load_fixed_catalogue();
    atexit(remove_scratch_files);
    ready = true;
  }
  std::string in = scratch_file("in"), out = scratch_file("out");
  if (!write_file(in, data, size)) abort();
  if (!load_level(in.c_str())) abort();
  if (levelMap.width != SCREEN_COLUMNS || levelMap.height != SCREEN_ROWS) abort();
  for (int cell = 0; cell < SCREEN_COLUMNS * SCREEN_ROWS; cell++) {
    int entry = levelMap.entryGrid[cell];
    if (entry < 0 || entry > tileCatalogue.lastEntry) abort();
  }
  // Every entry a read gives back is one that the writer writes as a character that
  // reads back as the same entry.
  std::vector<int> entries = grid(levelMap.entryGrid);
  if (!save_level(out.c_str()) || !load_level(out.c_str())) abort();
  if (grid(levelMap.entryGrid) != entries) abort();
  check_history(data, size);
  return 0;
}
