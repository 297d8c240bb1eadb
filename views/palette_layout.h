// Where the palette's buttons stand: plain arithmetic over the catalogue, so that the
// editor's palette, the level tool's catalogue page and the tests share one layout.
#ifndef TARNBY_PALETTE_LAYOUT_H
#define TARNBY_PALETTE_LAYOUT_H

#include <vector>

#include "catalogue/catalogue.h"

// A button is at most this many cells across or down: wider than the palette's group
// already, and it bounds the memory of a button image whatever the settings file says.
const int PALETTE_CELLS_MAX = 48;

// A tile's width or height in cells as the palette lays it out: negative sizes count
// as 0, sizes above PALETTE_CELLS_MAX as PALETTE_CELLS_MAX.
int palette_cells(int cells);

// The width of the main window's "Tile Selection" group, which the palette fills.
const int TILE_SELECTION_WIDTH = 710;

struct PaletteButton {
  int entry;
  int x, y, w, h;               // window coordinates
};

// The generated buttons for the usable entries of `catalogue` within a group `groupWidth`
// pixels wide, in creation order: tallest height first, catalogue order within a height.
// Every usable entry gets exactly one button.
std::vector<PaletteButton> layout_palette(const TileCatalogue &catalogue, int groupWidth);

#endif
