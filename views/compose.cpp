// The pixels of every map view, composed from the sheet's bytes: the editor's cells,
// the preview's one colour a cell and the palette's button pictures. Every read of the
// sheet is bounds-checked: pixel by pixel in read_sheet_pixel, or once for a whole block
// that lies inside the image (the editor view's redraw, where the per-pixel test costs).
#include "views/compose.h"

// The no-sheet colour of g: bits 0, 1 and 2 of g (two's complement) give red, green, blue.
static Rgb fallback_colour(int g) {
  unsigned bits = static_cast<unsigned>(g);
  return {static_cast<unsigned char>(bits & 1 ? 255 : 0),
          static_cast<unsigned char>(bits & 2 ? 255 : 0),
          static_cast<unsigned char>(bits & 4 ? 255 : 0)};
}

// The sheet pixel at `p` as red, green, blue and alpha (255 where the depth has none);
// grey depths give their grey in all three.
static Rgb decode_pixel(const unsigned char *p, int depth, int *alpha) {
  if (depth <= 2) {
    *alpha = depth == 2 ? p[1] : 255;
    return {p[0], p[0], p[0]};
  }
  *alpha = depth == 4 ? p[3] : 255;
  return {p[0], p[1], p[2]};
}

// Sheet pixel (x, y) decoded; returns false, touching nothing, when it lies outside the image.
static bool read_sheet_pixel(const SheetImage &sheet, long long x, long long y, Rgb *colour,
                             int *alpha) {
  if (x < 0 || y < 0 || x >= sheet.width || y >= sheet.height) return false;
  *colour = decode_pixel(sheet.pixels + (y * sheet.width + x) * sheet.depth, sheet.depth, alpha);
  return true;
}

static bool same_colour(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

static Rgb key_to_sky(Rgb c) { return same_colour(c, KEY_COLOUR) ? SKY_COLOUR : c; }

// Blends towards BACKDROP_COLOUR, each quotient rounded down by itself; never above 255.
static Rgb blend_to_backdrop(Rgb c, int a) {
  int rest = 255 - a;
  return {static_cast<unsigned char>(c.r * a / 255 + BACKDROP_COLOUR.r * rest / 255),
          static_cast<unsigned char>(c.g * a / 255 + BACKDROP_COLOUR.g * rest / 255),
          static_cast<unsigned char>(c.b * a / 255 + BACKDROP_COLOUR.b * rest / 255)};
}

// What the editor view shows of a sheet pixel: blended towards the backdrop, and the
// key colour (tested after blending) as sky.
static Rgb shown_pixel(Rgb c, int alpha) {
  if (alpha != 255) c = blend_to_backdrop(c, alpha);
  return key_to_sky(c);
}

// The sheet column and row of pixel (j, i) of the block of graphic index g >= 0.
static long long block_x(int g, int j) { return SHEET_PITCH * (g % SHEET_COLUMNS) + 1 + j; }
static long long block_y(int g, int i) {
  return SHEET_PITCH * static_cast<long long>(g / SHEET_COLUMNS) + 1 + i;
}

// Pixel (j, i) of the editor cell of graphic index g.
static Rgb cell_pixel(const SheetImage &sheet, int g, int j, int i) {
  if (!sheet.pixels) return fallback_colour(g);
  if (g < 0) return BACKDROP_COLOUR;
  Rgb c;
  int alpha;
  if (!read_sheet_pixel(sheet, block_x(g, j), block_y(g, i), &c, &alpha))
    return OUTSIDE_SHEET_COLOUR;
  return shown_pixel(c, alpha);
}

static bool block_inside_sheet(const SheetImage &sheet, int g) {
  return sheet.pixels && g >= 0 && block_x(g, CELL_PIXELS - 1) < sheet.width &&
         block_y(g, CELL_PIXELS - 1) < sheet.height;
}

static void put_pixel(unsigned char *p, Rgb c) {
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
}

static void fill_cell(unsigned char *out, int stride, Rgb c) {
  for (int i = 0; i < CELL_PIXELS; i++)
    for (int j = 0; j < CELL_PIXELS; j++) put_pixel(out + i * stride + j * 3, c);
}

void compose_cell(const SheetImage &sheet, int g, unsigned char *out, int stride) {
  if (block_inside_sheet(sheet, g)) {
    // The same pixels as cell_pixel gives, row by row, with the one bounds test above.
    const int depth = sheet.depth;
    for (int i = 0; i < CELL_PIXELS; i++) {
      const unsigned char *p = sheet.pixels + (block_y(g, i) * sheet.width + block_x(g, 0)) * depth;
      unsigned char *q = out + i * stride;
      for (int j = 0; j < CELL_PIXELS; j++, p += depth, q += 3) {
        int alpha;
        Rgb c = decode_pixel(p, depth, &alpha);
        put_pixel(q, shown_pixel(c, alpha));
      }
    }
    return;
  }
  for (int i = 0; i < CELL_PIXELS; i++)
    for (int j = 0; j < CELL_PIXELS; j++)
      put_pixel(out + i * stride + j * 3, cell_pixel(sheet, g, j, i));
}

// Graphic index 0 is drawn as the empty graphic, so the sheet's top-left block never shows.
static int shown_graphic(int g) { return g == 0 ? EMPTY_GRAPHIC : g; }

void compose_view(const SheetImage &sheet, const LevelMap &map, unsigned char *out) {
  const int stride = VIEW_WIDTH * 3;
  for (int i = 0; i < SCREEN_ROWS; i++) {
    for (int j = 0; j < SCREEN_COLUMNS; j++) {
      long long x = static_cast<long long>(map.viewColumn) + j;
      long long y = static_cast<long long>(map.viewRow) + i;
      unsigned char *cell = out + i * CELL_PIXELS * stride + j * CELL_PIXELS * 3;
      if (x < 0 || y < 0 || x >= map.width || y >= map.height)
        fill_cell(cell, stride, OUTSIDE_MAP_COLOUR);
      else
        compose_cell(sheet, shown_graphic(map.graphicGrid[y * map.width + x]), cell, stride);
    }
  }
}

Rgb preview_colour(const SheetImage &sheet, int g) {
  if (g < 0) return SKY_COLOUR;
  return cell_pixel(sheet, shown_graphic(g), CELL_PIXELS / 2, CELL_PIXELS / 2);
}

void compose_preview(const SheetImage &sheet, const LevelMap &map, int columns, int rows,
                     unsigned char *out) {
  for (int i = 0; i < rows; i++)
    for (int j = 0; j < columns; j++)
      put_pixel(out + (static_cast<long long>(i) * columns + j) * 3,
                preview_colour(sheet, map.graphicGrid[static_cast<long long>(i) * map.width + j]));
}

// Sheet pixel (x, y) as a palette picture shows it: a transparent pixel or the key
// colour shows sky; other alphas keep their colour unblended.
static Rgb tile_pixel(const SheetImage &sheet, long long x, long long y) {
  Rgb c;
  int alpha;
  if (!read_sheet_pixel(sheet, x, y, &c, &alpha)) return OUTSIDE_SHEET_COLOUR;
  if (alpha == 0) return SKY_COLOUR;
  return key_to_sky(c);
}

void compose_tile_image(const SheetImage &sheet, const TileDef &tile, unsigned char *out) {
  const int w = palette_cells(tile.width), h = palette_cells(tile.height);
  const long long stride = w * CELL_PIXELS * 3;
  for (int by = 0; by < h; by++)
    for (int y = 0; y < CELL_PIXELS; y++)
      for (int bx = 0; bx < w; bx++)
        for (int x = 0; x < CELL_PIXELS; x++) {
          long long sx = SHEET_PITCH * (static_cast<long long>(tile.over) + bx) + 1 + x;
          long long sy = SHEET_PITCH * (static_cast<long long>(tile.down) + by) + 1 + y;
          unsigned char *p = out + (by * CELL_PIXELS + y) * stride + (bx * CELL_PIXELS + x) * 3;
          put_pixel(p, tile_pixel(sheet, sx, sy));
        }
}
