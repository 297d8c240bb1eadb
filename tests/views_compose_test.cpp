// The pixel arithmetic of the map views, without a display: blending, the key colour,
// every sheet depth, the fallback colours, reads beyond the sheet, the editor view's
// grid walk, the preview colours and the palette pictures.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "views/compose.h"
#include "views/palette_layout.h"

namespace {

// A sheet whose bytes sit in an allocation of exactly their size, so that a read past
// the image is a read past the allocation (the sanitizer build reports it).
struct TestSheet {
  std::unique_ptr<unsigned char[]> bytes;
  SheetImage image;
  TestSheet(int w, int h, int d) : bytes(new unsigned char[static_cast<size_t>(w) * h * d]()) {
    image = {bytes.get(), w, h, d};
  }
  void set(int x, int y, std::vector<int> v) {
    for (size_t k = 0; k < v.size() && k < static_cast<size_t>(image.depth); k++)
      bytes[(static_cast<size_t>(y) * image.width + x) * image.depth + k] = v[k];
  }
  void fill(std::vector<int> v) {
    for (int y = 0; y < image.height; y++)
      for (int x = 0; x < image.width; x++) set(x, y, v);
  }
};

const SheetImage NO_SHEET = {nullptr, 0, 0, 0};

Rgb cell_pixel_at(const SheetImage &sheet, int g, int j, int i) {
  unsigned char cell[16 * 16 * 3];
  compose_cell(sheet, g, cell, 16 * 3);
  const unsigned char *p = cell + i * 48 + j * 3;
  return {p[0], p[1], p[2]};
}

}  // namespace

// Found by argument lookup, so they stand beside Rgb in the global namespace.
static bool operator==(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

static std::ostream &operator<<(std::ostream &o, Rgb c) {
  return o << "(" << static_cast<int>(c.r) << ", " << static_cast<int>(c.g) << ", "
           << static_cast<int>(c.b) << ")";
}

// One sheet pixel of the given depth and bytes, and the colour it must show.
struct SheetPixelCase {
  const char *description;
  int depth;
  std::vector<int> pixel;
  Rgb shown;
};

// One sheet pixel through the editor's composition, for every depth.
TEST(ComposeCell, BlendsKeysAndReadsEveryDepth) {
  const SheetPixelCase cases[] = {
      {"opaque key colour shows sky", 4, {0, 255, 0, 255}, {136, 204, 255}},
      {"key colour at alpha 254 stays green", 4, {0, 255, 0, 254}, {0, 254, 0}},
      {"near-key colour stays", 4, {0, 255, 1, 255}, {0, 255, 1}},
      {"alpha 0 is the backdrop", 4, {200, 10, 30, 0}, {0, 192, 192}},
      {"white at alpha 128", 4, {255, 255, 255, 128}, {128, 223, 223}},
      {"depth 3 key colour shows sky", 3, {0, 255, 0}, {136, 204, 255}},
      {"depth 3 has no blending", 3, {10, 20, 30}, {10, 20, 30}},
      {"depth 1 grey in all three", 1, {77}, {77, 77, 77}},
      {"depth 2 grey, opaque", 2, {90, 255}, {90, 90, 90}},
      {"depth 2 alpha 128 blends like depth 4", 2, {255, 128}, {128, 223, 223}},
      {"depth 2 alpha 0 is the backdrop", 2, {200, 0}, {0, 192, 192}},
  };
  for (const SheetPixelCase &c : cases) {
    TestSheet sheet(512, 40, c.depth);
    sheet.set(17 * 1 + 1 + 5, 17 * 1 + 1 + 3, c.pixel);  // graphic 33, cell pixel (5, 3)
    EXPECT_EQ(cell_pixel_at(sheet.image, 33, 5, 3), c.shown) << c.description;
  }
}

// Without a sheet a cell is one colour, from the low three bits of its graphic index;
// with one, a negative index is a plain backdrop square.
TEST(ComposeCell, FallbackAndNegativeIndices) {
  struct Case {
    int g;
    Rgb colour;
  } cases[] = {
      {0, {0, 0, 0}},         {1, {255, 0, 0}},       {2, {0, 255, 0}},
      {3, {255, 255, 0}},     {68, {0, 0, 255}},      {317, {255, 0, 255}},
      {6, {0, 255, 255}},     {-1, {255, 255, 255}},  {INT_MIN, {0, 0, 0}},
      {INT_MAX, {255, 255, 255}},
  };
  TestSheet sheet(512, 200, 4);
  sheet.fill({1, 2, 3, 255});
  for (const Case &c : cases) {
    for (int k = 0; k < 256; k++)
      ASSERT_EQ(cell_pixel_at(NO_SHEET, c.g, k % 16, k / 16), c.colour) << "g " << c.g;
    Rgb withSheet = cell_pixel_at(sheet.image, c.g, 8, 8);
    if (c.g < 0) {
      EXPECT_EQ(withSheet, BACKDROP_COLOUR) << "g " << c.g;
    }
  }
}

// Blocks wholly or partly beyond the sheet: pixels inside compose normally, the rest
// show OUTSIDE_SHEET_COLOUR, and nothing is read past the image.
TEST(ComposeCell, ReadsStayInsideTheSheet) {
  struct Case {
    int w, h, depth, g;
  } cases[] = {
      {512, 171, 4, 30},      {512, 171, 4, 31},      {512, 171, 4, 29},
      {25, 30, 3, 1},         {37, 20, 1, 33},        {1, 1, 2, 0},
      {511, 171, 4, 317},     {512, 160, 3, 317},     {512, 171, 4, INT_MAX},
      {512, 171, 4, 1 << 20}, {3, 500, 3, 64},
  };
  for (const Case &c : cases) {
    TestSheet sheet(c.w, c.h, c.depth);
    sheet.fill({40, 50, 60, 255});
    const Rgb inside = c.depth <= 2 ? Rgb{40, 40, 40} : Rgb{40, 50, 60};
    const long long x0 = 17LL * (c.g % 32) + 1, y0 = 17LL * (c.g / 32) + 1;
    for (int i = 0; i < 16; i++)
      for (int j = 0; j < 16; j++) {
        bool in = x0 + j < c.w && y0 + i < c.h;
        ASSERT_EQ(cell_pixel_at(sheet.image, c.g, j, i), in ? inside : OUTSIDE_SHEET_COLOUR)
            << c.w << "x" << c.h << " depth " << c.depth << " g " << c.g << " pixel " << j
            << "," << i;
      }
  }
}

TEST(ComposeColours, OutsideColoursStandApart) {
  const Rgb taken[] = {BACKDROP_COLOUR, SKY_COLOUR, {0, 0, 0},     {255, 0, 0},
                       {0, 255, 0},     {255, 255, 0}, {0, 0, 255}, {255, 0, 255},
                       {0, 255, 255},   {255, 255, 255}};
  for (Rgb c : taken) {
    EXPECT_FALSE(c == OUTSIDE_MAP_COLOUR) << c;
    EXPECT_FALSE(c == OUTSIDE_SHEET_COLOUR) << c;
  }
  EXPECT_FALSE(OUTSIDE_MAP_COLOUR == OUTSIDE_SHEET_COLOUR);
}

namespace {

// A sheet whose every pixel names its own position: (x mod 256, y mod 256, 7).
TestSheet position_sheet(int w, int h) {
  TestSheet sheet(w, h, 3);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) sheet.set(x, y, {x % 256, y % 256, 7});
  return sheet;
}

struct TestMap {
  std::vector<int> graphics;
  LevelMap map;
  TestMap(int w, int h, int viewColumn, int viewRow) : graphics(static_cast<size_t>(w) * h) {
    for (size_t k = 0; k < graphics.size(); k++) graphics[k] = static_cast<int>(k % 400) - 3;
    map = {w, h, viewRow, viewColumn, graphics.data(), nullptr};
  }
};

}  // namespace

// The editor view shows the cells from the view origin; 0 shows as the empty graphic
// and cells beyond the map's edge show OUTSIDE_MAP_COLOUR.
TEST(ComposeView, WalksTheVisibleCells) {
  struct Case {
    int w, h, viewColumn, viewRow;
  } cases[] = {{30, 17, 0, 0}, {40, 20, 10, 3}, {20, 10, 0, 0}, {128, 128, 98, 111},
               {40, 20, 35, 18}};
  TestSheet sheet = position_sheet(512, 200);
  for (const Case &c : cases) {
    TestMap t(c.w, c.h, c.viewColumn, c.viewRow);
    std::vector<unsigned char> view(480 * 272 * 3);
    compose_view(sheet.image, t.map, view.data());
    for (int row = 0; row < 17; row++)
      for (int col = 0; col < 30; col++) {
        int x = c.viewColumn + col, y = c.viewRow + row;
        unsigned char expected[16 * 16 * 3];
        if (x < c.w && y < c.h) {
          int g = t.graphics[y * c.w + x];
          compose_cell(sheet.image, g == 0 ? EMPTY_GRAPHIC : g, expected, 48);
        } else {
          for (int k = 0; k < 256; k++) {
            expected[k * 3] = OUTSIDE_MAP_COLOUR.r;
            expected[k * 3 + 1] = OUTSIDE_MAP_COLOUR.g;
            expected[k * 3 + 2] = OUTSIDE_MAP_COLOUR.b;
          }
        }
        for (int i = 0; i < 16; i++)
          ASSERT_EQ(0, memcmp(&view[((row * 16 + i) * 480 + col * 16) * 3], expected + i * 48, 48))
              << c.w << "x" << c.h << " origin " << c.viewColumn << "," << c.viewRow
              << " view cell " << col << "," << row << " pixel row " << i;
      }
  }
}

// A preview cell is the centre pixel the editor view gives its graphic.
TEST(ComposePreview, CentrePixelOfTheCellsOwnBlock) {
  TestSheet sheet = position_sheet(512, 200);
  TestSheet rgba(512, 200, 4);
  rgba.set(17 * 1 + 1 + 8, 17 * 1 + 1 + 8, {250, 10, 10, 0});   // graphic 33's centre
  rgba.set(17 * 2 + 1 + 8, 1 + 8, {0, 255, 0, 255});            // graphic 2's centre
  struct Case {
    const char *description;
    const SheetImage &sheet;
    int g;
    Rgb colour;
  } cases[] = {
      {"graphic 33 is sheet pixel (26, 26)", sheet.image, 33, {26, 26, 7}},
      {"graphic 0 shows as 317, sheet pixel (502, 162)", sheet.image, 0, {502 % 256, 162, 7}},
      {"graphic 317 itself", sheet.image, 317, {502 % 256, 162, 7}},
      {"negative graphic is sky", sheet.image, -1, SKY_COLOUR},
      {"any negative graphic is sky", sheet.image, INT_MIN, SKY_COLOUR},
      {"transparent centre is blended to the backdrop", rgba.image, 33, BACKDROP_COLOUR},
      {"key-coloured centre shows sky", rgba.image, 2, SKY_COLOUR},
      {"centre beyond the sheet", sheet.image, 32 * 12, OUTSIDE_SHEET_COLOUR},
  };
  for (const Case &c : cases)
    EXPECT_EQ(preview_colour(c.sheet, c.g), c.colour) << c.description;
}

// The preview composes only the cells asked for, row by row from the map's top-left,
// and black where the picture reaches past the map.
TEST(ComposePreview, TopLeftCellsOfTheMap) {
  TestSheet sheet = position_sheet(512, 200);
  struct Case {
    int w, h, columns, rows;
  } cases[] = {{30, 17, 30, 17},    {200, 200, 180, 190}, {180, 100, 180, 100},
               {30, 17, 180, 190}, {180, 100, 180, 190}, {200, 5, 180, 190}};
  for (const Case &c : cases) {
    TestMap t(c.w, c.h, 0, 0);
    std::vector<unsigned char> out(static_cast<size_t>(c.columns) * c.rows * 3);
    compose_preview(sheet.image, t.map, c.columns, c.rows, out.data());
    for (int i = 0; i < c.rows; i++)
      for (int j = 0; j < c.columns; j++) {
        const unsigned char *p = &out[(static_cast<size_t>(i) * c.columns + j) * 3];
        const Rgb expected = i < c.h && j < c.w
                                 ? preview_colour(sheet.image, t.graphics[i * c.w + j])
                                 : Rgb{0, 0, 0};
        ASSERT_EQ((Rgb{p[0], p[1], p[2]}), expected)
            << c.w << "x" << c.h << " cell " << j << "," << i;
      }
  }
}

// The palette picture: alpha 0 and the key colour show sky, nothing is blended, blocks
// follow the tile's sheet cells, and reads beyond the sheet show OUTSIDE_SHEET_COLOUR.
TEST(ComposeTileImage, PictureRules) {
  const SheetPixelCase cases[] = {
      {"alpha 0 shows sky", 4, {200, 10, 30, 0}, SKY_COLOUR},
      {"alpha 1 keeps its colour", 4, {200, 10, 30, 1}, {200, 10, 30}},
      {"alpha 254 keeps its colour", 4, {200, 10, 30, 254}, {200, 10, 30}},
      {"opaque key colour shows sky", 4, {0, 255, 0, 255}, SKY_COLOUR},
      {"opaque near-key colour stays", 4, {0, 255, 1, 255}, {0, 255, 1}},
      {"depth 3 key colour shows sky", 3, {0, 255, 0}, SKY_COLOUR},
      {"depth 2 alpha 0 shows sky", 2, {99, 0}, SKY_COLOUR},
      {"depth 1 grey", 1, {99}, {99, 99, 99}},
  };
  for (const SheetPixelCase &c : cases) {
    TestSheet sheet(512, 100, c.depth);
    TileDef tile = {};
    tile.over = 3, tile.down = 1, tile.width = 2, tile.height = 1;
    // Pixel (4, 5) of the tile's second block, graphic 1 * 32 + 4.
    sheet.set(17 * 4 + 1 + 4, 17 * 1 + 1 + 5, c.pixel);
    std::vector<unsigned char> out(32 * 16 * 3);
    compose_tile_image(sheet.image, tile, out.data());
    const unsigned char *p = &out[(5 * 32 + 16 + 4) * 3];
    EXPECT_EQ((Rgb{p[0], p[1], p[2]}), c.shown) << c.description;
  }
}

TEST(ComposeTileImage, ReadsStayInsideTheSheet) {
  struct Case {
    int over, down, width, height;
  } cases[] = {{29, 0, 3, 1}, {-1, 0, 2, 1}, {0, -2, 1, 3}, {5, 9, 1, 2}, {INT_MAX, 0, 1, 1},
               {0, 0, 100, 1}};
  TestSheet sheet(512, 171, 4);
  sheet.fill({40, 50, 60, 255});
  for (const Case &c : cases) {
    TileDef tile = {};
    tile.over = c.over, tile.down = c.down, tile.width = c.width, tile.height = c.height;
    const int w = palette_cells(c.width) * 16, h = palette_cells(c.height) * 16;
    std::vector<unsigned char> out(static_cast<size_t>(w) * h * 3);
    compose_tile_image(sheet.image, tile, out.data());
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        long long sx = 17LL * (static_cast<long long>(c.over) + x / 16) + 1 + x % 16;
        long long sy = 17LL * (c.down + y / 16) + 1 + y % 16;
        bool in = sx >= 0 && sy >= 0 && sx < 512 && sy < 171;
        const unsigned char *p = &out[(static_cast<size_t>(y) * w + x) * 3];
        ASSERT_EQ((Rgb{p[0], p[1], p[2]}), (in ? Rgb{40, 50, 60} : OUTSIDE_SHEET_COLOUR))
            << "over " << c.over << " down " << c.down << " pixel " << x << "," << y;
      }
  }
}
