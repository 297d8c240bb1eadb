// Hostile sprite sheets, written as real PNG files and loaded as the editor loads
// "gfx.png": too narrow, too low, grey, grey with alpha, a palette, 16 bits a channel,
// cut short. Each case names the image the toolkit must give and what a cell inside
// and a cell beyond the sheet's edge show; the palette picture and the preview of the
// same graphics are made too, so that every reader of the sheet runs on it.
#include <FL/Fl_Image.H>
#include <FL/Fl_Round_Button.H>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/png_chunk.h"
#include "tests/test_files.h"
#include "views/views.h"

namespace {

// Every pixel of the sheet holds `value` in each channel (its colour, grey or palette
// index); alpha, where there is one, is opaque.
struct SheetCase {
  const char *description;
  int width, height, colourType, bitDepth;
  bool truncated;               // the file is cut off half way through its image data
  int depth;                    // what the toolkit decodes it to; 0: no sheet
  Rgb inside;                   // the top-left pixel of graphic 0's block
  int lastRowInside;            // the last pixel row of graphic 0's block inside the sheet
};

const int V = 77;
const Rgb GREY = {V, V, V}, PALETTE_COLOUR = {10, 20, 30};

const SheetCase CASES[] = {
    {"a sheet 1 pixel wide", 1, 600, PNG_COLOR_TYPE_RGB, 8, false, 3, OUTSIDE_SHEET_COLOUR, -1},
    {"a sheet 16 pixels high", 512, 16, PNG_COLOR_TYPE_RGB, 8, false, 3, GREY, 14},
    {"a grey sheet", 512, 200, PNG_COLOR_TYPE_GRAY, 8, false, 1, GREY, 15},
    {"a grey sheet with alpha", 512, 200, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, 2, GREY, 15},
    {"a palette sheet", 512, 200, PNG_COLOR_TYPE_PALETTE, 8, false, 3, PALETTE_COLOUR, 15},
    {"a sheet of 16 bits a channel", 512, 200, PNG_COLOR_TYPE_RGB, 16, false, 3, GREY, 15},
    {"a corrupt sheet", 512, 200, PNG_COLOR_TYPE_RGB, 8, true, 0, {}, 0},
};

// Writes the case's PNG to `path` with libpng, truncating it when the case says so.
bool write_sheet(const SheetCase &c, const std::string &path) {
  FILE *out = fopen(path.c_str(), "wb");
  if (!out) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    fclose(out);
    return false;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, c.width, c.height, c.bitDepth, c.colourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256] = {};
  palette[V] = {PALETTE_COLOUR.r, PALETTE_COLOUR.g, PALETTE_COLOUR.b};
  if (c.colourType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, 256);
  png_write_info(png, info);
  int channels = png_get_channels(png, info), bytes = c.bitDepth / 8;
  std::vector<png_byte> row(static_cast<size_t>(c.width) * channels * bytes);
  for (int x = 0; x < c.width; x++)
    for (int ch = 0; ch < channels; ch++) {
      bool alpha = ch == channels - 1 && (c.colourType & PNG_COLOR_MASK_ALPHA);
      png_byte *p = &row[(static_cast<size_t>(x) * channels + ch) * bytes];
      for (int b = 0; b < bytes; b++) p[b] = alpha ? 255 : V;  // 16 bits: V * 257
    }
  for (int y = 0; y < c.height; y++) png_write_row(png, row.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  long size = ftell(out);
  bool ok = fclose(out) == 0;
  return ok && (!c.truncated || truncate(path.c_str(), size / 2) == 0);
}

// Loads `path` as the editor loads its sheet at start-up.
SheetImage load_sheet(const std::string &path) {
  delete spriteSheet;
  spriteSheet = nullptr;
  char previous[4096];
  std::string folder = path.substr(0, path.rfind('/'));
  if (!getcwd(previous, sizeof previous) || chdir(folder.c_str()) != 0) return {};
  load_sprite_sheet();
  if (chdir(previous) != 0) return {};
  return sprite_sheet_image();
}

bool same(const unsigned char *p, Rgb c) { return p[0] == c.r && p[1] == c.g && p[2] == c.b; }

TEST(HostileSheet, ReadsStayInsideTheImage) {
  TestFolder folder;
  ASSERT_FALSE(folder.path.empty());
  const std::string path = folder.path + "/gfx.png";
  for (const SheetCase &c : CASES) {
    SCOPED_TRACE(c.description);
    ASSERT_TRUE(write_sheet(c, path));
    SheetImage sheet = load_sheet(path);
    if (c.depth == 0) {
      EXPECT_EQ(sheet.pixels, nullptr) << "a sheet from a corrupt file";
    } else {
      ASSERT_NE(sheet.pixels, nullptr);
      EXPECT_EQ(sheet.width, c.width);
      EXPECT_EQ(sheet.height, c.height);
      EXPECT_EQ(sheet.depth, c.depth);
    }
    // Graphic 0's block, and graphic 31's, which no sheet 512 pixels wide holds.
    unsigned char cell[16 * 16 * 3];
    compose_cell(sheet, 0, cell, 16 * 3);
    if (c.depth) {
      EXPECT_TRUE(same(cell, c.inside)) << "top-left pixel of graphic 0";
      for (int row = c.lastRowInside + 1; row < 16; row++)
        EXPECT_TRUE(same(cell + row * 16 * 3, OUTSIDE_SHEET_COLOUR)) << "row " << row;
      compose_cell(sheet, 31, cell, 16 * 3);
      EXPECT_TRUE(same(cell, OUTSIDE_SHEET_COLOUR)) << "graphic 31";
    } else {
      EXPECT_TRUE(same(cell, {0, 0, 0})) << "the fallback colour of graphic 0";
    }
    // The preview and a palette picture of a tile hanging off the sheet's right edge.
    Rgb preview = preview_colour(sheet, 1);
    EXPECT_TRUE(c.depth == 0 || c.width > 1 || same(&preview.r, OUTSIDE_SHEET_COLOUR));
    tileCatalogue.entries[0] = TileDef{"Edge", 'e', 0, 28, 0, 4, 2, 0, {}};
    tileCatalogue.lastEntry = 1;
    Fl_Round_Button button(0, 0, 10, 10);
    make_tile_image(&button, 0);
    Fl_RGB_Image *image = static_cast<Fl_RGB_Image *>(button.image());
    ASSERT_EQ(image != nullptr, c.depth != 0);
    if (image) {
      EXPECT_EQ(image->w(), 64);
      EXPECT_EQ(image->h(), 32);
      delete[] image->array;
      delete image;
    }
  }
}

// A header may claim more pixels than the toolkit's int-sized buffer holds (it would
// overflow its size and have libpng write past it): such a file gives no sheet, and
// the editor draws as without one.
TEST(HostileSheet, AHeaderClaimingTooManyPixelsGivesNoSheet) {
  TestFolder folder;
  ASSERT_FALSE(folder.path.empty());
  const std::string path = folder.path + "/gfx.png";
  // 60000 x 60000 pixels, 8-bit RGB.
  std::string ihdr = {0, 0, '\xea', 0x60, 0, 0, '\xea', 0x60, 8, 2, 0, 0, 0};
  std::string idat(100, '\0');
  uLongf packedSize = compressBound(idat.size());
  std::string packed(packedSize, '\0');
  ASSERT_EQ(compress(reinterpret_cast<Bytef *>(&packed[0]), &packedSize,
                     reinterpret_cast<const Bytef *>(idat.data()), idat.size()), Z_OK);
  packed.resize(packedSize);
  write_file(path, "\x89PNG\r\n\x1a\n" + png_chunk("IHDR", ihdr) + png_chunk("IDAT", packed) +
                       png_chunk("IEND", ""));
  EXPECT_EQ(load_sheet(path).pixels, nullptr);
  unsigned char cell[16 * 16 * 3];
  compose_cell(sprite_sheet_image(), 5, cell, 16 * 3);
  EXPECT_TRUE(same(cell, {255, 0, 255})) << "the fallback colour of graphic 5";
}

// libpng believes a chunk's length field: a text chunk that claims more bytes than the
// file holds, or holds more text than a sheet could need, gives no sheet, and decoding
// never asks for that memory. Text of an ordinary size leaves the sheet as it is.
TEST(HostileSheet, ChunksThatClaimTooMuchGiveNoSheet) {
  const std::string text = "Comment" + std::string(1, '\0') + "made by a test";
  const struct {
    const char *description;
    std::string extra;          // chunks between the header and the image data
    bool sheet;
  } cases[] = {
      {"an iTXt chunk that claims 1,802,043,455 bytes",
       png_chunk("iTXt", text + std::string(600, 'x'), 1802043455), false},
      {"a tEXt chunk that claims 1 MiB in a file of a few hundred bytes",
       png_chunk("tEXt", text, 1 << 20), false},
      {"a zTXt chunk of 1 MiB and 1 byte", png_chunk("zTXt", std::string((1 << 20) + 1, 'z')),
       false},
      {"a tEXt chunk of 1,000 bytes", png_chunk("tEXt", text + std::string(979, 'x')), true},
  };
  for (const auto &c : cases) {
    std::string png = grey_png(512, 17, c.extra);
    std::unique_ptr<DecodedSheet> sheet =
        decode_sheet_bytes(reinterpret_cast<const unsigned char *>(png.data()), png.size());
    ASSERT_EQ(sheet != nullptr, c.sheet) << c.description;
    if (sheet) {
      EXPECT_EQ(sheet->pixels[0], 77) << c.description;
    }
  }
}

}  // namespace
