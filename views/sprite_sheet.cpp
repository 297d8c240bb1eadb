// The sprite sheet: decoded once at start-up and kept for the run; every drawing of a
// cell composes it afresh from the sheet's bytes, the same bytes the level tool renders.
#include <FL/fl_draw.H>

#include "views/views.h"

std::unique_ptr<DecodedSheet> spriteSheet;

void load_sprite_sheet() {
  if (!spriteSheet) spriteSheet = decode_sheet("gfx.png");
}

SheetImage sprite_sheet_image() { return sheet_view(spriteSheet.get()); }

void draw_cell(int g, int X, int Y) {
  unsigned char cell[CELL_PIXELS * CELL_PIXELS * 3];
  compose_cell(sprite_sheet_image(), g, cell, CELL_PIXELS * 3);
  fl_draw_image(cell, X, Y, CELL_PIXELS, CELL_PIXELS, 3);
}
