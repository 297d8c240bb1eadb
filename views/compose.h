// Pixel composition of the map views: plain arithmetic on RGB byte buffers, with no
// toolkit call, so that the editor's widgets, the level tool and the tests share it.
#ifndef TARNBY_COMPOSE_H
#define TARNBY_COMPOSE_H

#include "catalogue/catalogue.h"
#include "level/level.h"

struct Rgb {
  unsigned char r, g, b;
};

const Rgb SKY_COLOUR = {136, 204, 255};
const Rgb BACKDROP_COLOUR = {0, 192, 192};
const Rgb KEY_COLOUR = {0, 255, 0};
// Neither colour occurs among the backdrop, sky or the eight no-sheet fallback
// colours, so the edge of the map and a graphic beyond the sheet are plain to see.
const Rgb OUTSIDE_MAP_COLOUR = {96, 96, 96};     // a view cell beyond the map's edge
const Rgb OUTSIDE_SHEET_COLOUR = {255, 0, 128};  // a block pixel beyond the sheet's edge

const int CELL_PIXELS = 16;
const int SHEET_PITCH = 17;     // blocks stand on a 17-pixel pitch behind separator lines
const int VIEW_WIDTH = SCREEN_COLUMNS * CELL_PIXELS;   // 480
const int VIEW_HEIGHT = SCREEN_ROWS * CELL_PIXELS;     // 272

// The decoded sprite sheet as bytes: rows without gaps, `depth` bytes a pixel
// (1 grey, 2 grey and alpha, 3 RGB, 4 RGBA). `pixels` is null when there is no sheet.
struct SheetImage {
  const unsigned char *pixels;
  int width, height, depth;
};

// The 16 x 16 RGB cell that the editor view shows for graphic index g, written into
// `out` with rows `stride` bytes apart. Without a sheet: the fallback colour of g.
void compose_cell(const SheetImage &sheet, int g, unsigned char *out, int stride);

// Whether the 16 x 16 block of graphic index g lies wholly inside the sheet.
bool block_inside_sheet(const SheetImage &sheet, int g);

// Whether the block of graphic index g lies inside the sheet and every pixel of it has
// alpha 0: the editor view shows it as plain BACKDROP_COLOUR, the palette as sky.
bool block_transparent(const SheetImage &sheet, int g);

// The graphic the editor view draws for a cell holding g: graphic index 0 is drawn as
// EMPTY_GRAPHIC, so the sheet's top-left block never shows.
int shown_graphic(int g);

// The 480 x 272 RGB editor view of `map` from its view origin (0 substituted by
// EMPTY_GRAPHIC); `map` must have grids.
void compose_view(const SheetImage &sheet, const LevelMap &map, unsigned char *out);
// Cells composed by earlier redraws, kept for the next ones: a view redrawn after a
// scroll, or uncovered, shows mostly graphics it showed before, and composing a cell
// costs many times its copy. Direct-mapped on the graphic's low bits; the cells of one
// sheet, whose keeper forgets them (forget_kept_cells) whenever the sheet changes.
struct KeptCells {
  static const int SLOTS = 1024;
  int graphic[SLOTS];
  unsigned char pixels[SLOTS][CELL_PIXELS * CELL_PIXELS * 3];
};
void forget_kept_cells(KeptCells *kept);
// The view cells of `part` (view columns and rows, inside the 30 x 17 of the view) as
// compose_view gives them, rows part.width x 16 pixels long; a cell that `kept` (when not
// null) holds is copied from it, and one composed is kept there.
void compose_view_part(const SheetImage &sheet, const LevelMap &map, const CellArea &part,
                       unsigned char *out, KeptCells *kept = nullptr);

// The colour of one preview cell of graphic index g.
Rgb preview_colour(const SheetImage &sheet, int g);

// The top-left `columns` x `rows` cells of the preview of `map`, one RGB pixel a cell,
// rows `columns` pixels long; cells beyond the map's edge are black, as the preview
// widget shows them.
void compose_preview(const SheetImage &sheet, const LevelMap &map, int columns, int rows,
                     unsigned char *out);
// The preview cells of `part` (map columns and rows, none negative) as compose_preview
// gives them, rows part.width pixels long.
void compose_preview_part(const SheetImage &sheet, const LevelMap &map, const CellArea &part,
                          unsigned char *out);

// The palette picture of `tile`: (palette_cells(width) x 16) x (palette_cells(height)
// x 16) RGB pixels. Alpha 0 and the key colour show SKY_COLOUR; nothing is blended.
void compose_tile_image(const SheetImage &sheet, const TileDef &tile, unsigned char *out);

// Whether block (bx, by) of the palette picture of `tile` lies wholly inside the sheet.
// The picture takes sheet column over + bx, row down + by as they stand, not wrapped into
// the next sheet row as a graphic index is, so past column 31 it may run off the sheet
// where the editor view does not; its pixels there show OUTSIDE_SHEET_COLOUR.
bool tile_image_block_inside(const SheetImage &sheet, const TileDef &tile, int bx, int by);

#endif
