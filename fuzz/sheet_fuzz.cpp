// Fuzz target: the sprite sheet on arbitrary PNG bytes, decoded from memory by the level
// tool's decoder and, where libpng takes them, as the editor decodes "gfx.png" through
// the toolkit (the two must give the same bytes); then every composition that reads it:
// cells of many graphic indices (the ends of an int and blocks past the sheet's edge
// included), an editor view reaching past the map, a preview, and palette pictures of
// odd tiles. The bytes are decoded as they are and again with every chunk's checksum
// made right, so that mutations get past libpng's CRC check into the decoders and us; a
// second sheet is composed only when it differs from the first.
#include <FL/Fl_Image.H>
#include <FL/Fl_Round_Button.H>
#include <zlib.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "views/views.h"

static uint32_t read_be32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// A copy of `png` whose chunks all carry the right CRC (the signature's 8 bytes first).
static std::vector<uint8_t> with_right_checksums(const uint8_t *png, size_t size) {
  std::vector<uint8_t> out(png, png + size);
  size_t at = 8;
  while (at + 12 <= size) {
    uint32_t length = read_be32(&out[at]);
    if (length > size - at - 12) break;
    uint32_t crc = crc32(0, &out[at + 4], length + 4);
    uint8_t *field = &out[at + 8 + length];
    for (int i = 0; i < 4; i++) field[i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    at += 12 + length;
  }
  return out;
}

// FNV-1a of the input: the fuzzer-chosen part of the graphic indices and tile shapes.
static uint32_t input_hash(const uint8_t *data, size_t size) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < size; i++) h = (h ^ data[i]) * 16777619u;
  return h;
}

static const int FIXED_GRAPHICS[] = {
    0, 1, 29, 30, 31, 32, 317, 2113, 2201, 2271, 4095, 65535, -1, INT_MIN, INT_MAX,
};

static void compose_cells(const SheetImage &sheet, uint32_t hash) {
  unsigned char cell[CELL_PIXELS * CELL_PIXELS * 3];
  std::vector<int> graphics(FIXED_GRAPHICS, FIXED_GRAPHICS + sizeof FIXED_GRAPHICS / sizeof(int));
  for (int i = 0; i < 8; i++) graphics.push_back(static_cast<int>(hash * (2 * i + 1) >> (i * 3)));
  for (int g : graphics) compose_cell(sheet, g, cell, CELL_PIXELS * 3);

  // A 40 x 20 map of those graphics, seen from (11, 4) so that the view reaches one
  // column past its right edge and one row past its bottom. The pictures are static:
  // fresh pages for them at every input cost more than composing.
  static int grid[40 * 20];
  for (size_t i = 0; i < 40 * 20; i++) grid[i] = graphics[i % graphics.size()];
  LevelMap map = {40, 20, 4, 11, grid, grid};
  static unsigned char view[VIEW_WIDTH * VIEW_HEIGHT * 3];
  compose_view(sheet, map, view);
  static unsigned char preview[40 * 20 * 3];
  compose_preview(sheet, map, 40, 20, preview);
}

// Palette pictures through the editor's own maker, for tiles at the sheet's edges and
// beyond, of sizes 0 to 5 and negative; each picture is freed again here.
static void make_palette_images(uint32_t hash) {
  const TileDef shapes[] = {
      {"", 0, 0, 0, 0, 1, 1, 0, {}},          {"", 0, 0, 29, 9, 2, 2, 0, {}},
      {"", 0, 0, 31, 0, 3, 1, 0, {}},         {"", 0, 0, 0, 200, 1, 4, 0, {}},
      {"", 0, 0, INT_MAX, INT_MAX, 2, 2, 0, {}}, {"", 0, 0, INT_MIN, -3, 1, -4, 0, {}},
      {"", 0, 0, static_cast<int>(hash % 40), static_cast<int>(hash >> 8) % 80,
       static_cast<int>(hash >> 16) % 6, static_cast<int>(hash >> 20) % 6, 0, {}},
  };
  const int count = sizeof shapes / sizeof shapes[0];
  for (int i = 0; i < count; i++) tileCatalogue.entries[i] = shapes[i];
  tileCatalogue.lastEntry = count;
  for (int i = 0; i < count; i++) {
    Fl_Round_Button button(0, 0, 10, 10);
    make_tile_image(&button, i);
    if (Fl_RGB_Image *image = static_cast<Fl_RGB_Image *>(button.image())) {
      delete[] image->array;
      delete image;
    }
  }
}

static bool same_image(const SheetImage &a, const SheetImage &b) {
  if (!a.pixels || !b.pixels) return a.pixels == b.pixels;
  return a.width == b.width && a.height == b.height && a.depth == b.depth &&
         memcmp(a.pixels, b.pixels, static_cast<size_t>(a.width) * a.height * a.depth) == 0;
}

// The `size` bytes of `png` as the editor's global sheet, beside the tool's decode
// `decoded` of the same bytes, and every reader of the sheet on it. The toolkit decodes
// only what libpng took through the tool's decoder: both run the same libpng calls, and
// where libpng gives up part way the toolkit loses its row table, whose leak check would
// cost more than everything else here.
static void use_sheet(const uint8_t *png, size_t size, const DecodedSheet *decoded,
                      uint32_t hash) {
  const SheetImage tool = sheet_view(decoded);
  if (tool.pixels) {
    spriteSheet = decode_toolkit_sheet(png, size);
    if (!same_image(sprite_sheet_image(), tool)) __builtin_trap();
  }
  compose_cells(sprite_sheet_image(), hash);
  make_palette_images(hash);
  delete spriteSheet;
  spriteSheet = nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1u << 24)) return 0;
  uint32_t hash = input_hash(data, size);
  std::unique_ptr<DecodedSheet> given = decode_sheet_bytes(data, size);
  std::vector<uint8_t> mended = with_right_checksums(data, size);
  std::unique_ptr<DecodedSheet> other;
  if (size && memcmp(mended.data(), data, size) != 0) {
    other = decode_sheet_bytes(mended.data(), size);
    // The same sheet composed twice would check nothing new.
    if (same_image(sheet_view(given.get()), sheet_view(other.get()))) other.reset();
  }
  use_sheet(data, size, given.get(), hash);
  if (other) use_sheet(mended.data(), size, other.get(), hash);
  return 0;
}
