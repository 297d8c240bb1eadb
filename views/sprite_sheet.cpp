// The sprite sheet and the editor view's drawing: the sheet is decoded once at
// start-up, and every redraw composes the visible cells it must draw afresh and hands
// them to the toolkit in one image, the same bytes the level tool renders.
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

// After a paint the clip is the painted block's, so only its cells are composed and
// sent; a whole redraw leaves all 510 visible.
void draw_view_cells(int X0, int Y0) {
  if (!levelMap.graphicGrid) return;
  int X, Y, W, H;
  fl_clip_box(X0, Y0, VIEW_WIDTH, VIEW_HEIGHT, X, Y, W, H);
  if (W <= 0 || H <= 0) return;
  const int column = (X - X0) / CELL_PIXELS, row = (Y - Y0) / CELL_PIXELS;
  const CellArea part = {column, row, (X + W - X0 + CELL_PIXELS - 1) / CELL_PIXELS - column,
                         (Y + H - Y0 + CELL_PIXELS - 1) / CELL_PIXELS - row};
  std::vector<unsigned char> pixels(static_cast<size_t>(part.width) * part.height *
                                    CELL_PIXELS * CELL_PIXELS * 3);
  compose_view_part(sprite_sheet_image(), levelMap, part, pixels.data());
  fl_draw_image(pixels.data(), X0 + column * CELL_PIXELS, Y0 + row * CELL_PIXELS,
                part.width * CELL_PIXELS, part.height * CELL_PIXELS, 3);
}
