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

#endif
