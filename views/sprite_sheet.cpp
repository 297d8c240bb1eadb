// The sprite sheet and the editor view's drawing: the sheet is decoded once at
// start-up, and every redraw composes the visible cells afresh and hands them to the
// toolkit in one image, the same bytes the level tool renders.
#include <FL/fl_draw.H>

#include <vector>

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

void draw_view_cells(int X0, int Y0) {
  if (!levelMap.graphicGrid) return;
  std::vector<unsigned char> view(VIEW_WIDTH * VIEW_HEIGHT * 3);
  compose_view(sprite_sheet_image(), levelMap, view.data());
  fl_draw_image(view.data(), X0, Y0, VIEW_WIDTH, VIEW_HEIGHT, 3);
}
