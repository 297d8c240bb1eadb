// The process-wide level map and the operations that build and paint it.
// Every cell loop runs over the part of a block inside the map, never over the
// whole block, so a tile far larger than the map costs no more than the map.
#include "level/level.h"

#include <sys/mman.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>

#include "catalogue/catalogue.h"

LevelMap levelMap;

// Offsets of a block that fall inside [0, mapSize) when the block starts at `start`.
// Worked in 64 bits so that no start or size overflows.
static void clip_axis(int start, int size, int mapSize, int *first, int *end) {
  long long lo = std::max(0LL, -static_cast<long long>(start));
  long long hi = std::min(static_cast<long long>(size), static_cast<long long>(mapSize) - start);
  *first = static_cast<int>(lo);
  *end = static_cast<int>(std::max(lo, hi));
}

static BlockSpan clip_block_to(const LevelMap &map, int x, int y, int width, int height) {
  BlockSpan span;
  clip_axis(x, width, map.width, &span.firstColumn, &span.endColumn);
  clip_axis(y, height, map.height, &span.firstRow, &span.endRow);
  return span;
}

BlockSpan clip_block(int x, int y, int width, int height) {
  return clip_block_to(levelMap, x, y, width, height);
}

CellArea cells_inside_map(int x, int y, int width, int height) {
  BlockSpan span = clip_block(x, y, width, height);
  if (span.firstColumn >= span.endColumn || span.firstRow >= span.endRow) return {0, 0, 0, 0};
  return {x + span.firstColumn, y + span.firstRow, span.endColumn - span.firstColumn,
          span.endRow - span.firstRow};
}

// A grid of `cells` zeros. A large one is asked for in huge pages where the kernel gives
// them on request: the recovery file's snapshot is written by a forked child, and a fork
// copies one page-table entry a page, 512 times fewer of them with 2 MiB pages (about 1
// ms against 24 for the grids of a 16384 x 16384 map); making the map faults 512 times
// fewer pages in too. The advice is only advice: where it is refused the grid is the same.
static int *new_grid(size_t cells) {
  int *grid = new (std::nothrow) int[cells];
  if (!grid) return nullptr;
  const uintptr_t huge = uintptr_t(1) << 21;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(grid) + huge - 1) & ~(huge - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(grid + cells)) & ~(huge - 1);
  if (end > start) madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
  std::fill(grid, grid + cells, 0);
  return grid;
}

// A negative size is refused rather than turned into some default: the New
// command already replaces negatives before it asks, so a negative here is a fault.
bool create_map(LevelMap &map, int width, int height) {
  if (width < 0 || height < 0 || static_cast<long long>(width) * height > INT_MAX) return false;
  size_t cells = static_cast<size_t>(width) * height;
  int *graphics = new_grid(cells);
  int *entries = new_grid(cells);
  if (!graphics || !entries) {
    delete[] graphics;
    delete[] entries;
    return false;
  }
  delete[] map.graphicGrid;
  delete[] map.entryGrid;
  map.graphicGrid = graphics;
  map.entryGrid = entries;
  map.width = width;
  map.height = height;
  map.viewRow = 0;
  map.viewColumn = 0;
  return true;
}

bool create_level(int width, int height) { return create_map(levelMap, width, height); }

void take_level_map(LevelMap &map) {
  delete[] levelMap.graphicGrid;
  delete[] levelMap.entryGrid;
  levelMap = map;
  map = LevelMap{};
}

// Entries at or past MAX_TILE_DEFS name no catalogue slot and paint nothing, so
// entryGrid only ever holds entries that the writer can look up.
void place_tile(LevelMap &map, int x, int y, int entry) {
  if (!map.graphicGrid || entry >= MAX_TILE_DEFS) return;
  const TileDef &tile = tile_for_entry(entry);
  BlockSpan span = clip_block_to(map, x, y, tile.width, tile.height);
  for (int i = span.firstRow; i < span.endRow; i++) {
    for (int j = span.firstColumn; j < span.endColumn; j++) {
      int cell = (y + i) * map.width + (x + j);
      map.entryGrid[cell] = entry;
      map.graphicGrid[cell] = graphic_index(static_cast<long long>(tile.over) + j,
                                            static_cast<long long>(tile.down) + i);
    }
  }
}

void place_tile(int x, int y, int entry) { place_tile(levelMap, x, y, entry); }

void paint_tile(int x, int y, int entry) {
  const TileDef &tile = tile_for_entry(entry);
  record_edit(x, y, tile.width, tile.height, entry);
  place_tile(x, y, entry);
  tell_cells_changed(cells_inside_map(x, y, tile.width, tile.height));
}
