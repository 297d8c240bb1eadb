// The level being edited under a "Scenery.txt" that changed while the editor runs. A
// cell's meaning is its character, not its entry number, which moves when sections are
// added, removed or reordered: every cell is read again from the character it was
// painted with, by the reader's rules. What would be lost is counted before any cell is
// touched, so that keeping the old tiles needs nothing backed out; the cells are then
// read again in place, in one pass that looks each old entry up as the character it
// stands for (a large map holds millions of cells, a second copy of it hundreds of MB).
#include "level/level.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

// The entry that the catalogue in force gives character `c` when some section claims
// it; -1 when none does.
int claiming_entry(char c) {
  const int entry = tileCatalogue.entryByChar[static_cast<unsigned char>(c)];
  return entry != 0 || tileCatalogue.entries[0].shortForm == c ? entry : -1;
}

// What an entry of the old catalogue comes to under the new one, worked out once for
// each of the MAX_TILE_DEFS slots rather than once a cell.
struct EntryFate {
  char character;               // what its cells were painted as
  bool lost;                    // no section claims it now: its cells read as empty
  bool mark;                    // the reader reads it as an empty place; a section claims it
};

// Fills `fates` for every slot of `before`. Whether a character is claimed is asked of
// find_unclaimed_characters itself, on a map of one cell.
void weigh_entries(const TileCatalogue &before, EntryFate *fates) {
  for (int e = 0; e < MAX_TILE_DEFS; e++) {
    const char c = before.entries[e].shortForm;
    int cell = static_cast<unsigned char>(c), graphic = 0;
    const LevelMap one = {1, 1, 0, 0, &graphic, &cell};
    const FixedLevelChar *fixed = fixed_level_char(c);
    const bool emptyPlace = fixed && fixed->readAsEmpty;
    fates[e] = {c, find_unclaimed_characters(one).count > 0 || (emptyPlace && claiming_entry(c) < 0),
                emptyPlace && claiming_entry(c) >= 0};
  }
  // Entry 0's cells, and sky, are empty whatever they become: never lost, never marks.
  fates[0].lost = fates[0].mark = false;
}

// The slot of a cell's entry: sky borrows entry 0's; entries name slots below
// MAX_TILE_DEFS, and the mask keeps any other value inside the table.
int slot(int entry) { return entry < 0 ? 0 : entry & (MAX_TILE_DEFS - 1); }

// A cell painted with the tile of a character the reader reads as an empty place (the
// start point) keeps the tile that claims it now, at the same place in its block.
void keep_mark(const TileCatalogue &before, size_t cell, char c, int oldEntry, int graphic) {
  const int entry = claiming_entry(c);
  const TileDef &was = before.entries[slot(oldEntry)], &now = tileCatalogue.entries[entry];
  const int row = graphic / SHEET_COLUMNS, column = graphic - row * SHEET_COLUMNS;
  long long dc = column - static_cast<long long>(was.over), dr = row - static_cast<long long>(was.down);
  if (dc < 0 || dc >= now.width || dr < 0 || dr >= now.height) dc = dr = 0;
  levelMap.entryGrid[cell] = entry;
  levelMap.graphicGrid[cell] = graphic_index(now.over + dc, now.down + dr);
}

// The start points of row r, which the reader has read (and the row below it, which
// looked at this row's graphics as the reader left them), kept from their old entries
// and graphics in `held`; true when one of them differs from what it was.
bool keep_marks(const TileCatalogue &before, const EntryFate *fates, int r,
                const HeldCells &held) {
  const size_t row = static_cast<size_t>(r) * levelMap.width;
  bool differs = false;
  for (int k = 0; k < held.count; k++) {
    const size_t cell = row + held.columns[k];
    const int oldEntry = held.entries[k];
    keep_mark(before, cell, fates[slot(oldEntry)].character, oldEntry, held.graphics[k]);
    differs = differs || levelMap.entryGrid[cell] != oldEntry ||
              levelMap.graphicGrid[cell] != held.graphics[k];
  }
  return differs;
}

// What the reader makes of a cell by its old entry: the reading of the character it was
// painted with; a start point's held for keep_marks. Sky painted with the right button
// is sky still, where its character reads as entry 0.
void weigh_old_entries(const EntryFate *fates, CellReadings *byOldEntry) {
  CellReadings byCharacter;
  weigh_level_characters(&byCharacter);
  for (int e = 0; e <= CellReadings::ANY_NEGATIVE; e++) {
    // Sky borrows entry 0's character.
    const unsigned char c = fates[e == CellReadings::ANY_NEGATIVE ? 0 : e].character;
    byOldEntry->of[e] = byCharacter.of[c];
    byOldEntry->kind[e] = byCharacter.kind[c];
    byOldEntry->block[e] = byCharacter.block[c];
  }
  for (int e = 1; e < MAX_TILE_DEFS; e++)
    if (fates[e].mark) byOldEntry->kind[e] |= CellReadings::HELD;
  CellReadings::Reading &sky = byOldEntry->of[CellReadings::ANY_NEGATIVE];
  if (sky.entry == 0) sky.entry = SKY_ENTRY;
}

}  // namespace

LostCells count_lost_cells(const TileCatalogue &before) {
  EntryFate fates[MAX_TILE_DEFS];
  weigh_entries(before, fates);
  LostCells lost = {{0, -1, -1}, 0};
  bool lostSlot[MAX_TILE_DEFS], any = false;
  for (int e = 0; e < MAX_TILE_DEFS; e++) any = (lostSlot[e] = fates[e].lost) || any;
  if (!any) return lost;
  const int *const entries = levelMap.entryGrid;
  const size_t cells = static_cast<size_t>(levelMap.width) * levelMap.height;
  // The first lost cell is looked for, then the rest only counted, without a branch a cell.
  size_t cell = 0;
  while (cell < cells && !lostSlot[slot(entries[cell])]) cell++;
  if (cell == cells) return lost;
  lost.cells.firstColumn = static_cast<int>(cell % levelMap.width);
  lost.cells.firstRow = static_cast<int>(cell / levelMap.width);
  lost.firstCharacter = fates[slot(entries[cell])].character;
  for (; cell < cells; cell++) lost.cells.count += lostSlot[slot(entries[cell])];
  return lost;
}

bool remap_level(const TileCatalogue &before, bool *changed) {
  *changed = false;
  EntryFate fates[MAX_TILE_DEFS];
  weigh_entries(before, fates);
  CellReadings byOldEntry;
  weigh_old_entries(fates, &byOldEntry);
  // The start points of the row being read and of the one above it, kept once the row
  // below them is read: room for two rows of them.
  const size_t width = static_cast<size_t>(levelMap.width);
  std::unique_ptr<int[]> room(new (std::nothrow) int[6 * width]);
  if (!room) return false;
  HeldCells held[2];
  for (int k = 0; k < 2; k++)
    held[k] = {0, room.get() + 3 * k * width, room.get() + (3 * k + 1) * width,
               room.get() + (3 * k + 2) * width};
  for (int r = 0; r < levelMap.height; r++) {
    HeldCells &thisRow = held[r & 1], &rowAbove = held[(r + 1) & 1];
    thisRow.count = 0;
    read_level_row(levelMap, r, byOldEntry, &thisRow, changed);
    if (r > 0) *changed = keep_marks(before, fates, r - 1, rowAbove) || *changed;
  }
  const int last = levelMap.height - 1;
  if (last >= 0) *changed = keep_marks(before, fates, last, held[last & 1]) || *changed;
  return true;
}
