// The edit history: the cells each placement overwrote, kept on two stacks so
// that undo and redo swap whole groups (one entry painted) in and out of the grids.
// A swap is its own inverse, so records move between the stacks as they are.
#include "level/level.h"

#include <algorithm>
#include <new>
#include <utility>

std::vector<EditRecord> undoStack;  // made before redoStack, so destroyed after it
std::vector<EditRecord> redoStack;
int changeCount;

// The cells of each stack's large records, the top record's last; a store grows and
// shrinks with its stack only, so it stays in step with it.
static std::vector<int32_t> undoLargeCells;
static std::vector<int32_t> redoLargeCells;

namespace {
struct History {
  std::vector<EditRecord> &records;
  std::vector<int32_t> &largeCells;
};
}  // namespace

static bool is_large(const EditRecord &record) {
  return record.width > EDIT_BLOCK_MAX || record.height > EDIT_BLOCK_MAX;
}

// The cells of the record's block that lie inside the map; an empty span counts none.
static size_t cells_inside(const BlockSpan &span) {
  if (span.firstColumn >= span.endColumn || span.firstRow >= span.endRow) return 0;
  return static_cast<size_t>(span.endColumn - span.firstColumn) * (span.endRow - span.firstRow);
}

// Calls visit(grid graphic, grid entry, kept graphic, kept entry, new kept graphic,
// new kept entry) for every cell of the record's block that lies inside the map: the
// kept cells are the record's, read from `record` (a large record's from `large`), the
// new ones are written into `into` (a large record's into `intoLarge`). A large record
// whose size no longer fits the map (the map was replaced without clearing the
// history) visits nothing, so no access ever falls outside the record. Returns the map
// cells visited.
template <class Visit>
static CellArea for_each_cell(const EditRecord &record, const int32_t *large, EditRecord &into,
                              int32_t *intoLarge, Visit visit) {
  BlockSpan span = clip_block(record.x, record.y, record.width, record.height);
  size_t cells = cells_inside(span);
  if (cells == 0) return {0, 0, 0, 0};
  const size_t across = span.endColumn - span.firstColumn;
  const bool isLarge = is_large(record);
  if (isLarge && static_cast<size_t>(record.largeCells) != cells) return {0, 0, 0, 0};
  // Pointers stepped row by row, not indices worked out from the record's and the map's
  // fields: a store through an int reference may alias any int field, which would
  // reload each of them at every cell.
  const size_t step = isLarge ? across : EDIT_BLOCK_MAX;
  const size_t first = isLarge ? 0 : span.firstRow * EDIT_BLOCK_MAX + span.firstColumn;
  const int32_t *graphics = (isLarge ? large : record.savedGraphics) + first;
  const int32_t *entries = (isLarge ? large + cells : record.savedEntries) + first;
  int32_t *newGraphics = (isLarge ? intoLarge : into.savedGraphics) + first;
  int32_t *newEntries = (isLarge ? intoLarge + cells : into.savedEntries) + first;
  const size_t mapWidth = levelMap.width;
  const size_t firstCell =
      static_cast<size_t>(record.y + span.firstRow) * mapWidth + (record.x + span.firstColumn);
  int *graphicRow = levelMap.graphicGrid + firstCell, *entryRow = levelMap.entryGrid + firstCell;
  for (int r = span.firstRow; r < span.endRow; r++) {
    for (size_t c = 0; c < across; c++)
      visit(graphicRow[c], entryRow[c], graphics[c], entries[c], newGraphics[c], newEntries[c]);
    graphicRow += mapWidth;
    entryRow += mapWidth;
    graphics += step;
    entries += step;
    newGraphics += step;
    newEntries += step;
  }
  return {record.x + span.firstColumn, record.y + span.firstRow, static_cast<int>(across),
          span.endRow - span.firstRow};
}

// The smallest area that holds both; an area without cells adds nothing.
static CellArea unite(const CellArea &a, const CellArea &b) {
  if (a.width <= 0 || a.height <= 0) return b;
  if (b.width <= 0 || b.height <= 0) return a;
  const int x = std::min(a.x, b.x), y = std::min(a.y, b.y);
  return {x, y, std::max(a.x + a.width, b.x + b.width) - x,
          std::max(a.y + a.height, b.y + b.height) - y};
}

// Frees both stacks' memory, not only their records.
static void forget_records() {
  std::vector<EditRecord>().swap(undoStack);
  std::vector<EditRecord>().swap(redoStack);
  std::vector<int32_t>().swap(undoLargeCells);
  std::vector<int32_t>().swap(redoLargeCells);
}

// When memory for the history runs out, the whole history is forgotten: the
// placement still happens and still counts as a change, but cannot be undone,
// and neither can anything before it.
void record_edit(int x, int y, int width, int height, int entry) {
  redoStack.clear();
  redoLargeCells.clear();
  changeCount++;
  EditRecord record{};
  record.x = x;
  record.y = y;
  record.width = width;
  record.height = height;
  record.entry = entry;
  try {
    size_t kept = undoLargeCells.size();
    if (is_large(record)) {
      size_t cells = cells_inside(clip_block(x, y, width, height));
      record.largeCells = static_cast<int32_t>(cells);  // a map's cell count fits an int
      undoLargeCells.resize(kept + 2 * cells);
    }
    int32_t *large = undoLargeCells.data() + kept;
    for_each_cell(record, large, record, large,
                  [](int &graphic, int &cellEntry, int32_t, int32_t, int32_t &savedGraphic,
                     int32_t &savedEntry) {
                    savedGraphic = graphic;
                    savedEntry = cellEntry;
                  });
    undoStack.push_back(record);
  } catch (const std::bad_alloc &) {
    forget_records();
  }
}

// Room for `more` elements in `v`, growing it geometrically so that repeated steps
// stay linear. False when the memory cannot be had.
template <class T>
static bool make_room(std::vector<T> &v, size_t more) {
  size_t needed = v.size() + more;
  if (needed <= v.capacity()) return true;
  try {
    v.reserve(std::max(needed, 2 * v.capacity()));
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

// Room on `to` for the group at the top of `from`. Room for all of `from` is room for
// any group of it; only without that is the group counted first, a pass over every
// record of it, to make just the room it needs.
static bool make_group_room(const History &from, const History &to, int key) {
  if (to.records.capacity() - to.records.size() >= from.records.size() &&
      to.largeCells.capacity() - to.largeCells.size() >= from.largeCells.size())
    return true;
  size_t records = 0, largeCells = 0;
  for (auto r = from.records.rbegin(); r != from.records.rend() && r->entry == key; ++r) {
    records++;
    largeCells += 2 * static_cast<size_t>(r->largeCells);
  }
  return make_room(to.records, records) && make_room(to.largeCells, largeCells);
}

// A long group streams through more records than the caches hold, so the records a
// few steps ahead on both sides are asked for early, the slot to be written for
// writing; a short group, which the caches hold, loses nothing by it.
static const size_t PREFETCH_RECORDS = 16;

static void prefetch_ahead(const std::vector<EditRecord> &from, const std::vector<EditRecord> &to) {
  if (from.size() > PREFETCH_RECORDS) __builtin_prefetch(&from[from.size() - 1 - PREFETCH_RECORDS]);
  if (to.capacity() - to.size() > PREFETCH_RECORDS)
    __builtin_prefetch(to.data() + to.size() + PREFETCH_RECORDS, 1);
}

// One undo (from the undo side, step -1) or redo (from the redo side, step +1). The
// room on the other side is made first, so a step either happens whole or not at all.
static void move_group(const History &from, const History &to, int step) {
  if (from.records.empty()) return;
  int key = from.records.back().entry;
  if (!make_group_room(from, to, key)) return;
  changeCount += step;
  CellArea restored = {0, 0, 0, 0};
  while (!from.records.empty() && from.records.back().entry == key) {
    // The record is read where it is and its cells written into its copy on the other
    // side: each byte is read once and written once, and no read waits on a fresh write.
    const EditRecord &record = from.records.back();
    prefetch_ahead(from.records, to.records);
    const size_t large = 2 * static_cast<size_t>(record.largeCells);
    const int32_t *cells = from.largeCells.data() + from.largeCells.size() - large;
    to.records.push_back(record);
    // Copied as they are, so that a large record that visits no cell keeps its cells.
    to.largeCells.insert(to.largeCells.end(), cells, cells + large);
    int32_t *newCells = to.largeCells.data() + to.largeCells.size() - large;
    CellArea swapped =
        for_each_cell(record, cells, to.records.back(), newCells,
                      [](int &graphic, int &cellEntry, int32_t keptGraphic, int32_t keptEntry,
                         int32_t &newGraphic, int32_t &newEntry) {
                        newGraphic = graphic;
                        newEntry = cellEntry;
                        graphic = keptGraphic;
                        cellEntry = keptEntry;
                      });
    restored = unite(restored, swapped);
    from.largeCells.resize(from.largeCells.size() - large);
    from.records.pop_back();
  }
  tell_cells_changed(restored);
}

void undo_edits() {
  move_group({undoStack, undoLargeCells}, {redoStack, redoLargeCells}, -1);
}

void redo_edits() {
  move_group({redoStack, redoLargeCells}, {undoStack, undoLargeCells}, +1);
}

void clear_history() {
  changeCount = 0;
  undoStack.clear();
  redoStack.clear();
  undoLargeCells.clear();
  redoLargeCells.clear();
}
