// make-demo-sheet: writes the demo sprite sheet "gfx.png" that the bundled demo data
// uses, drawn entirely by our own code. Start reading at main(); the art is in art.cpp.
#include <cstdio>
#include <string>

#include "files/png_write.h"
#include "tools/demo_sheet/art.h"
#include "views/compose.h"

static const int SHEET_WIDTH = 512;
static const int SHEET_ROWS = 69;                         // down to row 68, that of "u"
static const int SHEET_HEIGHT = SHEET_ROWS * SHEET_PITCH + 1;
static const Rgba SEPARATOR = {96, 96, 104, 255};
// Unused pixels are clear, but their colour is sky: the preview reads colour without
// alpha, and its sample points often fall outside the graphic's own block.
static const Rgba UNUSED = {SKY_COLOUR.r, SKY_COLOUR.g, SKY_COLOUR.b, 0};

static void draw_separators(Sheet &sheet) {
  for (int y = 0; y < sheet.height; y++)
    for (int x = 0; x < sheet.width; x++)
      if (x % SHEET_PITCH == 0 || y % SHEET_PITCH == 0) set_pixel(sheet, x, y, SEPARATOR);
}

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-demo-sheet OUTPUT.png\n");
    return 2;
  }
  Sheet sheet = make_sheet(SHEET_WIDTH, SHEET_HEIGHT, UNUSED);
  draw_separators(sheet);
  draw_demo_art(sheet);
  std::string error;            // the generators say only that the file could not be written
  if (!write_png_file(argv[1], sheet.pixels.data(), sheet.width, sheet.height, 4, error)) {
    std::fprintf(stderr, "make-demo-sheet: could not write '%s'\n", argv[1]);
    return 1;
  }
  return 0;
}
