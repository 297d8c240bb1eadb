// The level being edited under a "Scenery.txt" that changed while the editor runs. A
// cell's meaning is its character, not its entry number, which moves when sections are
// added, removed or reordered: every cell is read again from the character it was
// painted with, by the reader's rules, into a map of its own, so that the caller may
// still keep the old tiles after it has seen what the new ones make of the level.
#include "level/level.h"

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
void keep_mark(const TileCatalogue &before, size_t cell, char c, RemappedLevel *r) {
  const int oldEntry = levelMap.entryGrid[cell], entry = claiming_entry(c);
  const TileDef &was = before.entries[slot(oldEntry)], &now = tileCatalogue.entries[entry];
  const int graphic = levelMap.graphicGrid[cell];
  const int row = graphic / SHEET_COLUMNS, column = graphic - row * SHEET_COLUMNS;
  long long dc = column - static_cast<long long>(was.over), dr = row - static_cast<long long>(was.down);
  if (dc < 0 || dc >= now.width || dr < 0 || dr >= now.height) dc = dr = 0;
  r->map.entryGrid[cell] = entry;
  r->map.graphicGrid[cell] = graphic_index(now.over + dc, now.down + dr);
}

}  // namespace

bool remap_level(const TileCatalogue &before, RemappedLevel *r) {
  *r = RemappedLevel{};
  r->map = levelMap;
  const size_t cells = static_cast<size_t>(levelMap.width) * levelMap.height;
  r->map.entryGrid = new (std::nothrow) int[cells];
  r->map.graphicGrid = new (std::nothrow) int[cells];
  if (!r->map.entryGrid || !r->map.graphicGrid) {
    discard_remapped_level(*r);
    return false;
  }
  EntryFate fates[MAX_TILE_DEFS];
  weigh_entries(before, fates);
  r->lost = {0, -1, -1};
  bool marks = false;
  for (size_t cell = 0; cell < cells; cell++) {
    const EntryFate &fate = fates[slot(levelMap.entryGrid[cell])];
    r->map.entryGrid[cell] = static_cast<unsigned char>(fate.character);
    marks = marks || fate.mark;
    if (fate.lost && r->lost.count++ == 0) {
      r->lost.firstColumn = static_cast<int>(cell % levelMap.width);
      r->lost.firstRow = static_cast<int>(cell / levelMap.width);
      r->firstLost = fate.character;
    }
  }
  read_level_characters(r->map);
  for (size_t cell = 0; cell < cells; cell++) {
    const int oldEntry = levelMap.entryGrid[cell];
    if (marks && fates[slot(oldEntry)].mark && oldEntry > 0)
      keep_mark(before, cell, fates[slot(oldEntry)].character, r);
    // Sky painted with the right button is sky still, where its character is entry 0's.
    if (oldEntry < 0 && r->map.entryGrid[cell] == 0) r->map.entryGrid[cell] = SKY_ENTRY;
    r->changed = r->changed || r->map.entryGrid[cell] != oldEntry ||
                 r->map.graphicGrid[cell] != levelMap.graphicGrid[cell];
  }
  return true;
}

void adopt_remapped_level(RemappedLevel &r) {
  delete[] levelMap.entryGrid;
  delete[] levelMap.graphicGrid;
  levelMap.entryGrid = r.map.entryGrid;
  levelMap.graphicGrid = r.map.graphicGrid;
  r.map.entryGrid = r.map.graphicGrid = nullptr;
}

void discard_remapped_level(RemappedLevel &r) {
  delete[] r.map.entryGrid;
  delete[] r.map.graphicGrid;
  r.map.entryGrid = r.map.graphicGrid = nullptr;
}
