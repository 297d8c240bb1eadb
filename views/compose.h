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

// The 480 x 272 RGB editor view of `map` from its view origin (0 substituted by
// EMPTY_GRAPHIC); `map` must have grids.
void compose_view(const SheetImage &sheet, const LevelMap &map, unsigned char *out);

// The colour of one preview cell of graphic index g.
Rgb preview_colour(const SheetImage &sheet, int g);

// The top-left `columns` x `rows` cells of the preview of `map` (both at most the map's
// size), one RGB pixel a cell, rows `columns` pixels long.
void compose_preview(const SheetImage &sheet, const LevelMap &map, int columns, int rows,
                     unsigned char *out);

// The palette picture of `tile`: (width x 16) x (height x 16) RGB pixels.
void compose_tile_image(const SheetImage &sheet, const TileDef &tile, unsigned char *out);

#endif
