// make-demo-icon: writes the editor's desktop icon at one size, a scene of four demo
// tiles as the editor view shows them, drawn by the same art as the demo sprite sheet.
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "files/png_write.h"
#include "tools/demo_sheet/art.h"
#include "views/compose.h"

static const int SCENE_CELLS = 2;                             // 2 x 2 tiles
static const int SCENE_PIXELS = SCENE_CELLS * CELL_PIXELS;    // 32

// The scene's blocks cut from behind the separator lines, with the key colour shown as
// sky as the views show it; opaque.
static Sheet draw_scene() {
  Sheet blocks = make_sheet(SCENE_CELLS * SHEET_PITCH + 1, SCENE_CELLS * SHEET_PITCH + 1,
                            {KEY_COLOUR.r, KEY_COLOUR.g, KEY_COLOUR.b, 255});
  draw_icon_art(blocks);
  Sheet scene = make_sheet(SCENE_PIXELS, SCENE_PIXELS, {0, 0, 0, 255});
  for (int y = 0; y < SCENE_PIXELS; y++)
    for (int x = 0; x < SCENE_PIXELS; x++) {
      int sx = x / CELL_PIXELS * SHEET_PITCH + 1 + x % CELL_PIXELS;
      int sy = y / CELL_PIXELS * SHEET_PITCH + 1 + y % CELL_PIXELS;
      const uint8_t *p = &blocks.pixels[(static_cast<size_t>(sy) * blocks.width + sx) * 4];
      bool key = p[0] == KEY_COLOUR.r && p[1] == KEY_COLOUR.g && p[2] == KEY_COLOUR.b;
      Rgba colour = key ? Rgba{SKY_COLOUR.r, SKY_COLOUR.g, SKY_COLOUR.b, 255}
                        : Rgba{p[0], p[1], p[2], 255};
      set_pixel(scene, x, y, colour);
    }
  return scene;
}

// `from` resampled to size x size by area: each new pixel is the mean of the old pixels
// it covers, weighted by how much of each it covers. Whole multiples stay sharp.
static Sheet resample(const Sheet &from, int size) {
  Sheet to = make_sheet(size, size, {0, 0, 0, 255});
  double scale = static_cast<double>(from.width) / size;
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size; x++) {
      double sum[3] = {0, 0, 0}, area = 0;
      for (int fy = static_cast<int>(y * scale); fy < from.height && fy < (y + 1) * scale; fy++)
        for (int fx = static_cast<int>(x * scale); fx < from.width && fx < (x + 1) * scale; fx++) {
          double w =
              (std::min(fx + 1.0, (x + 1) * scale) - std::max(static_cast<double>(fx), x * scale)) *
              (std::min(fy + 1.0, (y + 1) * scale) - std::max(static_cast<double>(fy), y * scale));
          const uint8_t *p = &from.pixels[(static_cast<size_t>(fy) * from.width + fx) * 4];
          for (int c = 0; c < 3; c++) sum[c] += w * p[c];
          area += w;
        }
      set_pixel(
          to, x, y,
          {static_cast<uint8_t>(sum[0] / area + 0.5), static_cast<uint8_t>(sum[1] / area + 0.5),
           static_cast<uint8_t>(sum[2] / area + 0.5), 255});
    }
  return to;
}

int main(int argc, char **argv) {
  int size = argc == 3 ? std::atoi(argv[1]) : 0;
  if (size < 1 || size > 1024) {
    std::fprintf(stderr, "usage: make-demo-icon SIZE OUTPUT.png   (SIZE 1 to 1024)\n");
    return 2;
  }
  const Sheet icon = resample(draw_scene(), size);
  std::string error;            // the generators say only that the file could not be written
  if (!write_png_file(argv[2], icon.pixels.data(), icon.width, icon.height, 4, error)) {
    std::fprintf(stderr, "make-demo-icon: could not write '%s'\n", argv[2]);
    return 1;
  }
  return 0;
}
