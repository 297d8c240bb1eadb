// "Scenery.txt" read again while the editor runs: a designer adds a tile, a `git pull`
// brings a teammate's, and the palette and the level follow without a restart and
// without a wrong cell. The cells keep their characters (level/catalogue_change.cpp);
// only when some character has no tile any more is the user asked first.
#include <FL/fl_ask.H>

#include <cctype>
#include <cstdio>
#include <string>

#include "app/app.h"
#include "catalogue/catalogue.h"
#include "level/level.h"
#include "views/views.h"

// The catalogue the cells were painted under, kept while the new one is read and the
// user is asked. Process-wide, as the catalogue itself: it is too large for the stack.
static TileCatalogue before;

// How a character is named in a question: itself when it prints, else its code.
static std::string character_text(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return isprint(u) ? std::string("'") + c + "'" : "the character of code " + std::to_string(u);
}

// The answers in the toolkit's order: Escape gives the first (no button of its own),
// Enter presses the second, so that no single key empties cells.
enum LostCellsAnswer { KEEP_OLD_BY_ESCAPE = 0, KEEP_OLD_TILES = 1, RELOAD_TILES = 2 };

// Whether the user lets the cells of `lost` go empty under the new catalogue.
static bool cells_may_lose_characters(const LostCells &lostCells) {
  const UnclaimedCharacters &lost = lostCells.cells;
  flush_console();
  return fl_choice("Scenery.txt changed: no tile has %s any more.\n"
                   "%zu cell%s of the level (the first at column %d, row %d) would be read "
                   "as empty.\n"
                   "Keeping the old tiles goes on with them until Scenery.txt changes again.",
                   nullptr, "Keep the old tiles", "Reload",
                   character_text(lostCells.firstCharacter).c_str(), lost.count,
                   lost.count == 1 ? "" : "s", lost.firstColumn, lost.firstRow) == RELOAD_TILES;
}

void reload_catalogue() {
  before = tileCatalogue;
  tileCatalogue = TileCatalogue{};
  // Its console lines as at start-up, so that a designer sees the new file's messages.
  load_scenery();
  if (same_catalogue(before, tileCatalogue)) return;
  bool changed = false;
  if (levelMap.entryGrid) {
    const LostCells lost = count_lost_cells(before);
    if (lost.cells.count > 0 && !cells_may_lose_characters(lost)) {
      tileCatalogue = before;
      return;
    }
    if (!remap_level(before, &changed)) {
      tileCatalogue = before;
      flush_console();
      fl_alert("Scenery.txt changed, but the level cannot be read again with it: there is "
               "no memory to spare.\nThe old tiles are kept.");
      return;
    }
  }
  rebuild_palette(before);
  // The history's records hold entry numbers of the old catalogue.
  const bool unsaved = changeCount != 0 || changed;
  if (!undoStack.empty() || !redoStack.empty())
    printf("Scenery.txt changed: the undo history was cleared\n");
  clear_history();
  changeCount = unsaved ? 1 : 0;
  // The views, the counters and the recovery file's next snapshot, under the new tiles.
  if (levelMap.entryGrid) tell_map_replaced();
}
