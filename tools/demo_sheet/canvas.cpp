// Pixel plotting on the demo sheet and the few shapes its art is made of.
#include "tools/demo_sheet/canvas.h"

#include <cstdlib>

#include "views/compose.h"

Sheet make_sheet(int width, int height, Rgba fill) {
  Sheet sheet{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
  for (size_t i = 0; i < sheet.pixels.size(); i += 4) {
    sheet.pixels[i] = fill.r;
    sheet.pixels[i + 1] = fill.g;
    sheet.pixels[i + 2] = fill.b;
    sheet.pixels[i + 3] = fill.a;
  }
  return sheet;
}

void set_pixel(Sheet &sheet, int x, int y, Rgba colour) {
  if (x < 0 || y < 0 || x >= sheet.width || y >= sheet.height) return;
  // Both bounds were checked above, so this index stays inside `pixels`; the cast makes the
  // multiplication run in size_t, not int.
  uint8_t *p = &sheet.pixels[(static_cast<size_t>(y) * sheet.width + x) * 4];
  p[0] = colour.r;
  p[1] = colour.g;
  p[2] = colour.b;
  p[3] = colour.a;
}

int tile_width(const Tile &tile) { return tile.columns * CELL_PIXELS; }
int tile_height(const Tile &tile) { return tile.rows * CELL_PIXELS; }

void plot(const Tile &tile, int x, int y, Rgba colour) {
  // Negatives must go before the division: x = -1 gives block 0, remainder -1, which lands on the
  // separator.
  if (x < 0 || y < 0 || x >= tile_width(tile) || y >= tile_height(tile)) return;
  // The + 1 steps over the separator ahead of each block: with `over` 3, x = 20 falls in block 4,
  // pixel 4, so sx = 17 * 4 + 1 + 4 = 73.
  int sx = SHEET_PITCH * (tile.over + x / CELL_PIXELS) + 1 + x % CELL_PIXELS;
  int sy = SHEET_PITCH * (tile.down + y / CELL_PIXELS) + 1 + y % CELL_PIXELS;
  set_pixel(*tile.sheet, sx, sy, colour);
}

void fill_tile(const Tile &tile, Rgba colour) {
  fill_rect(tile, 0, 0, tile_width(tile), tile_height(tile), colour);
}

void fill_rect(const Tile &tile, int x, int y, int w, int h, Rgba colour) {
  // A zero or negative size draws nothing; parts off the tile are clipped by plot, which lets
  // draw_brick start at x = -4.
  for (int j = y; j < y + h; j++)
    for (int i = x; i < x + w; i++) plot(tile, i, j, colour);
}

void fill_ellipse(const Tile &tile, double cx, double cy, double rx, double ry, Rgba colour) {
  // The casts truncate, so the box is widened by one pixel and the test below decides.
  for (int y = static_cast<int>(cy - ry) - 1; y <= static_cast<int>(cy + ry) + 1; y++) {
    for (int x = static_cast<int>(cx - rx) - 1; x <= static_cast<int>(cx + rx) + 1; x++) {
      // Radii must be non-zero. With cx 8 and rx 6, the middle rows span x = 2 to 13.
      double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      if (dx * dx + dy * dy <= 1.0) plot(tile, x, y, colour);
    }
  }
}

void draw_line(const Tile &tile, int x0, int y0, int x1, int y1, Rgba colour) {
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    plot(tile, x0, y0, colour);
    // Tested after plotting, so both ends are drawn and a one-point line still gets its pixel.
    if (x0 == x1 && y0 == y1) return;
    // Taken once so both tests see the same error; when both pass, the step is diagonal. From (0,
    // 0) to (2, 1) it plots (0, 0), (1, 1), (2, 1).
    int e2 = 2 * err;
    if (e2 >= dy) { err += dy; x0 += sx; }
    if (e2 <= dx) { err += dx; y0 += sy; }
  }
}
