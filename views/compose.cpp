// The pixels of every map view, composed from the sheet's bytes: the editor's cells,
// the preview's one colour a cell and the palette's button pictures. Every read of the
// sheet is bounds-checked: pixel by pixel in read_sheet_pixel, or once for a whole block
// that lies inside the image (the editor view's redraw, where the per-pixel test costs).
#include "views/compose.h"

#include <cstring>

#include "views/palette_layout.h"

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

// v's share at alpha a, rounded down. A pixel blended towards BACKDROP_COLOUR is its
// colour's share at its alpha plus the backdrop's share at 255 - alpha, each rounded
// down by itself; so no result exceeds 255, and alpha 255 gives the colour itself.
static unsigned char share(int v, int a) { return static_cast<unsigned char>(v * a / 255); }

// Every share a blend can need, worked out once: the redraw's blend becomes lookups with
// no branch (sprite edges change alpha every few pixels, which a branch mispredicts).
struct BlendTable {
  unsigned char share[256][256];  // [alpha][channel value]
  Rgb backdrop[256];              // [alpha]: the backdrop's share at 255 - alpha
  BlendTable() {
    for (int a = 0; a < 256; a++) {
      for (int v = 0; v < 256; v++) share[a][v] = ::share(v, a);
      backdrop[a] = {::share(BACKDROP_COLOUR.r, 255 - a), ::share(BACKDROP_COLOUR.g, 255 - a),
                     ::share(BACKDROP_COLOUR.b, 255 - a)};
    }
  }
};

// Made at first use, so that it is ready whatever runs before main.
static const BlendTable &blend_table() {
  static const BlendTable table;
  return table;
}

// What the editor view shows of a sheet pixel: blended towards the backdrop, and the
// key colour (tested after blending) as sky. The caller fetches `table` once, outside
// its pixel loop: the first-use test is too dear to pay at every pixel.
static Rgb shown_pixel(const BlendTable &table, Rgb c, int alpha) {
  const unsigned char *s = table.share[alpha];
  const Rgb &back = table.backdrop[alpha];
  return key_to_sky({static_cast<unsigned char>(s[c.r] + back.r),
                     static_cast<unsigned char>(s[c.g] + back.g),
                     static_cast<unsigned char>(s[c.b] + back.b)});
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
  return shown_pixel(blend_table(), c, alpha);
}

bool block_inside_sheet(const SheetImage &sheet, int g) {
  return sheet.pixels && g >= 0 && block_x(g, CELL_PIXELS - 1) < sheet.width &&
         block_y(g, CELL_PIXELS - 1) < sheet.height;
}

bool block_transparent(const SheetImage &sheet, int g) {
  if (!block_inside_sheet(sheet, g) || (sheet.depth != 2 && sheet.depth != 4)) return false;
  for (int i = 0; i < CELL_PIXELS; i++)
    for (int j = 0; j < CELL_PIXELS; j++) {
      Rgb c;
      int alpha = 255;
      read_sheet_pixel(sheet, block_x(g, j), block_y(g, i), &c, &alpha);
      if (alpha != 0) return false;
    }
  return true;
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
    const BlendTable &table = blend_table();
    // The block's rows lie a sheet row apart, each in cache lines of its own: all of
    // them are asked for at once, so that their fetches overlap.
    for (int i = 0; i < CELL_PIXELS; i++)
      __builtin_prefetch(sheet.pixels + (block_y(g, i) * sheet.width + block_x(g, 0)) * depth);
    for (int i = 0; i < CELL_PIXELS; i++) {
      const unsigned char *p = sheet.pixels + (block_y(g, i) * sheet.width + block_x(g, 0)) * depth;
      unsigned char *q = out + i * stride;
      for (int j = 0; j < CELL_PIXELS; j++, p += depth, q += 3) {
        int alpha;
        Rgb c = decode_pixel(p, depth, &alpha);
        put_pixel(q, shown_pixel(table, c, alpha));
      }
    }
    return;
  }
  for (int i = 0; i < CELL_PIXELS; i++)
    for (int j = 0; j < CELL_PIXELS; j++)
      put_pixel(out + i * stride + j * 3, cell_pixel(sheet, g, j, i));
}

int shown_graphic(int g) { return g == 0 ? EMPTY_GRAPHIC : g; }

// A memo for one call, by graphic index: a level repeats a few hundred graphics over
// all its cells, so each is worked out once a redraw. Direct-mapped on the index's low
// bits; a slot remembers the index it was filled for, so a clash only costs a recompute.
// Nothing outlives the call: every redraw still reflects the grids and the sheet as they are.
template <class Value>
struct GraphicMemo {
  static const int SLOTS = 1024;
  int graphic[SLOTS];
  Value value[SLOTS];
  // Slot s starts out remembering s + 1, an index whose own slot is another: so no
  // graphic matches an unfilled slot, without a flag to test at every cell.
  GraphicMemo() {
    for (int s = 0; s < SLOTS; s++) graphic[s] = s + 1;
  }
  static int slot(int g) { return g & (SLOTS - 1); }
  bool holds(int s, int g) const { return graphic[s] == g; }
  void fill(int s, int g, Value v) {
    graphic[s] = g;
    value[s] = v;
  }
};

static void copy_cell(const unsigned char *from, int fromStride, unsigned char *to, int stride) {
  for (int i = 0; i < CELL_PIXELS; i++)
    memcpy(to + i * stride, from + i * fromStride, CELL_PIXELS * 3);
}

void forget_kept_cells(KeptCells *kept) {
  // Slot s remembers s + 1, whose own slot is another, as GraphicMemo's do.
  for (int s = 0; s < KeptCells::SLOTS; s++) kept->graphic[s] = s + 1;
}

// A graphic shown in several cells is composed once: into `kept`, or without it into the
// first of them, and copied from there into the others.
void compose_view_part(const SheetImage &sheet, const LevelMap &map, const CellArea &part,
                       unsigned char *out, KeptCells *kept) {
  const int stride = part.width * CELL_PIXELS * 3;
  GraphicMemo<const unsigned char *> firstCell;
  for (int i = 0; i < part.height; i++) {
    for (int j = 0; j < part.width; j++) {
      long long x = static_cast<long long>(map.viewColumn) + part.x + j;
      long long y = static_cast<long long>(map.viewRow) + part.y + i;
      unsigned char *cell = out + i * CELL_PIXELS * stride + j * CELL_PIXELS * 3;
      if (x < 0 || y < 0 || x >= map.width || y >= map.height) {
        fill_cell(cell, stride, OUTSIDE_MAP_COLOUR);
        continue;
      }
      const int g = shown_graphic(map.graphicGrid[y * map.width + x]);
      if (kept) {
        const int k = g & (KeptCells::SLOTS - 1);
        if (kept->graphic[k] != g) {
          compose_cell(sheet, g, kept->pixels[k], CELL_PIXELS * 3);
          kept->graphic[k] = g;
        }
        copy_cell(kept->pixels[k], CELL_PIXELS * 3, cell, stride);
        continue;
      }
      const int s = firstCell.slot(g);
      if (firstCell.holds(s, g)) {
        copy_cell(firstCell.value[s], stride, cell, stride);
      } else {
        compose_cell(sheet, g, cell, stride);
        firstCell.fill(s, g, cell);
      }
    }
  }
}

void compose_view(const SheetImage &sheet, const LevelMap &map, unsigned char *out) {
  compose_view_part(sheet, map, {0, 0, SCREEN_COLUMNS, SCREEN_ROWS}, out);
}

Rgb preview_colour(const SheetImage &sheet, int g) {
  if (g < 0) return SKY_COLOUR;
  return cell_pixel(sheet, shown_graphic(g), CELL_PIXELS / 2, CELL_PIXELS / 2);
}

void compose_preview_part(const SheetImage &sheet, const LevelMap &map, const CellArea &part,
                          unsigned char *out) {
  const Rgb beyond = {0, 0, 0};
  const int mapEnd = part.x + part.width < map.width ? part.x + part.width : map.width;
  GraphicMemo<Rgb> colours;
  for (int i = 0; i < part.height; i++) {
    const int y = part.y + i;
    unsigned char *row = out + static_cast<long long>(i) * part.width * 3;
    int x = part.x;
    if (y < map.height) {
      const int *graphics = map.graphicGrid + static_cast<long long>(y) * map.width;
      for (; x < mapEnd; x++) {
        const int g = graphics[x];
        const int s = colours.slot(g);
        if (!colours.holds(s, g)) colours.fill(s, g, preview_colour(sheet, g));
        put_pixel(row + (x - part.x) * 3, colours.value[s]);
      }
    }
    for (; x < part.x + part.width; x++) put_pixel(row + (x - part.x) * 3, beyond);
  }
}

void compose_preview(const SheetImage &sheet, const LevelMap &map, int columns, int rows,
                     unsigned char *out) {
  compose_preview_part(sheet, map, {0, 0, columns, rows}, out);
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

// The sheet column (or row) of pixel `x` of palette block `b` of a tile at `start`.
static long long tile_image_coordinate(int start, int b, int x) {
  return SHEET_PITCH * (static_cast<long long>(start) + b) + 1 + x;
}

bool tile_image_block_inside(const SheetImage &sheet, const TileDef &tile, int bx, int by) {
  const long long left = tile_image_coordinate(tile.over, bx, 0);
  const long long top = tile_image_coordinate(tile.down, by, 0);
  return sheet.pixels && left >= 0 && top >= 0 && left + CELL_PIXELS <= sheet.width &&
         top + CELL_PIXELS <= sheet.height;
}

void compose_tile_image(const SheetImage &sheet, const TileDef &tile, unsigned char *out) {
  const int w = palette_cells(tile.width), h = palette_cells(tile.height);
  const long long stride = w * CELL_PIXELS * 3;
  for (int by = 0; by < h; by++)
    for (int y = 0; y < CELL_PIXELS; y++)
      for (int bx = 0; bx < w; bx++)
        for (int x = 0; x < CELL_PIXELS; x++) {
          long long sx = tile_image_coordinate(tile.over, bx, x);
          long long sy = tile_image_coordinate(tile.down, by, y);
          unsigned char *p = out + (by * CELL_PIXELS + y) * stride + (bx * CELL_PIXELS + x) * 3;
          put_pixel(p, tile_pixel(sheet, sx, sy));
        }
}
