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
void (*historyRedraw)();

static bool is_large(const EditRecord &record) {
  return record.width > EDIT_BLOCK_MAX || record.height > EDIT_BLOCK_MAX;
}

// Calls visit(grid graphic, grid entry, saved graphic, saved entry) for every cell
// of the record's block that lies inside the map. A large record whose size no
// longer fits the map (the map was replaced without clearing the history) visits
// nothing, so no access ever falls outside the record.
template <class Visit>
static void for_each_cell(EditRecord &record, Visit visit) {
  BlockSpan span = clip_block(record.x, record.y, record.width, record.height);
  if (span.firstColumn >= span.endColumn || span.firstRow >= span.endRow) return;
  size_t across = span.endColumn - span.firstColumn;
  size_t cells = across * (span.endRow - span.firstRow);
  bool large = is_large(record);
  if (large && record.largeCells.size() != 2 * cells) return;
  int32_t *graphics = large ? record.largeCells.data() : record.savedGraphics;
  int32_t *entries = large ? graphics + cells : record.savedEntries;
  for (int r = span.firstRow; r < span.endRow; r++) {
    for (int c = span.firstColumn; c < span.endColumn; c++) {
      size_t saved = large ? (r - span.firstRow) * across + (c - span.firstColumn)
                           : (size_t)r * EDIT_BLOCK_MAX + c;
      size_t cell = (size_t)(record.y + r) * levelMap.width + (record.x + c);
      visit(levelMap.graphicGrid[cell], levelMap.entryGrid[cell], graphics[saved],
            entries[saved]);
    }
  }
}

// Frees both stacks' memory, not only their records.
static void forget_records() {
  std::vector<EditRecord>().swap(undoStack);
  std::vector<EditRecord>().swap(redoStack);
}

// When memory for the history runs out, the whole history is forgotten: the
// placement still happens and still counts as a change, but cannot be undone,
// and neither can anything before it.
void record_edit(int x, int y, int width, int height, int entry) {
  redoStack.clear();
  changeCount++;
  EditRecord record{};
  record.x = x;
  record.y = y;
  record.width = width;
  record.height = height;
  record.entry = entry;
  try {
    if (is_large(record)) {
      BlockSpan span = clip_block(x, y, width, height);
      size_t cells = span.firstRow < span.endRow
                         ? (size_t)(span.endColumn - span.firstColumn) *
                               (span.endRow - span.firstRow)
                         : 0;
      record.largeCells.resize(2 * cells);
    }
    for_each_cell(record, [](int &graphic, int &cellEntry, int32_t &savedGraphic,
                             int32_t &savedEntry) {
      savedGraphic = graphic;
      savedEntry = cellEntry;
    });
    undoStack.push_back(std::move(record));
  } catch (const std::bad_alloc &) {
    forget_records();
  }
}

// Room for `more` records on `stack`, growing it geometrically so that repeated
// steps stay linear. False when the memory cannot be had.
static bool make_room(std::vector<EditRecord> &stack, size_t more) {
  size_t needed = stack.size() + more;
  if (needed <= stack.capacity()) return true;
  try {
    stack.reserve(std::max(needed, 2 * stack.capacity()));
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

// One undo (from undoStack, step -1) or redo (from redoStack, step +1). The room
// on the other stack is made first, so a step either happens whole or not at all.
static void move_group(std::vector<EditRecord> &from, std::vector<EditRecord> &to, int step) {
  if (from.empty()) return;
  int key = from.back().entry;
  // Room for all of `from` is room for any group of it. Only without that is the group
  // counted first, a pass over every record of it, to make just the room it needs.
  if (to.capacity() - to.size() < from.size()) {
    size_t group = 0;
    while (group < from.size() && from[from.size() - 1 - group].entry == key) group++;
    if (!make_room(to, group)) return;
  }
  changeCount += step;
  while (!from.empty() && from.back().entry == key) {
    EditRecord &record = from.back();
    for_each_cell(record, [](int &graphic, int &cellEntry, int32_t &savedGraphic,
                             int32_t &savedEntry) {
      std::swap(graphic, savedGraphic);
      std::swap(cellEntry, savedEntry);
    });
    to.push_back(std::move(record));
    from.pop_back();
  }
  if (historyRedraw) historyRedraw();
}

void undo_edits() {
  move_group(undoStack, redoStack, -1);
}

void redo_edits() {
  move_group(redoStack, undoStack, +1);
}

void clear_history() {
  changeCount = 0;
  undoStack.clear();
  redoStack.clear();
}
