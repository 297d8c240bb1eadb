// The RGBA drawing surface of the demo sprite sheet and icon; files/png_write.h writes
// its pixels (4 bytes a pixel, rows without gaps) as a PNG. Drawing goes
// through a Tile, which lays a tile's seamless picture into its 16 x 16 blocks behind
// the sheet's separator lines, so an art procedure never sees the 17-pixel pitch.
#ifndef TARNBY_DEMO_CANVAS_H
#define TARNBY_DEMO_CANVAS_H

#include <cstdint>
#include <vector>

struct Rgba {
  uint8_t r, g, b, a;
};

struct Sheet {
  int width, height;
  std::vector<uint8_t> pixels;  // rows without gaps, 4 bytes a pixel
};

// The part of the sheet one tile owns: `columns` x `rows` blocks from sheet column
// `over`, row `down`; tile pixel (x, y) is pixel x % 16, y % 16 of block (x / 16, y / 16).
struct Tile {
  Sheet *sheet;
  int over, down, columns, rows;
};

Sheet make_sheet(int width, int height, Rgba fill);
// Sheet pixel (x, y); writes outside the sheet are dropped.
void set_pixel(Sheet &sheet, int x, int y, Rgba colour);

int tile_width(const Tile &tile);
int tile_height(const Tile &tile);

// Every drawing call is clipped to the tile and replaces pixels (no blending), so a
// partly transparent colour lands in the sheet exactly as given.
void plot(const Tile &tile, int x, int y, Rgba colour);
void fill_tile(const Tile &tile, Rgba colour);
void fill_rect(const Tile &tile, int x, int y, int w, int h, Rgba colour);
// The pixels whose centres lie inside the ellipse about (cx, cy); a disc when rx == ry.
void fill_ellipse(const Tile &tile, double cx, double cy, double rx, double ry, Rgba colour);
void draw_line(const Tile &tile, int x0, int y0, int x1, int y1, Rgba colour);

#endif
