// Decoding "gfx.png" with libpng into the layout the toolkit's PNG image gives (a
// palette expanded to RGB, transparency to an alpha channel, 16 bits cut to 8, grey
// below 8 bits widened), so that the editor shows the same pixels it would through
// the toolkit, and any libpng error means no sheet.
#include "views/sheet_decode.h"

#include <png.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

bool sheet_header_fits(const unsigned char *bytes, size_t size) {
  static const unsigned char SIGNATURE_AND_IHDR[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a,
                                                     '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  if (size < 24 || memcmp(bytes, SIGNATURE_AND_IHDR, sizeof SIGNATURE_AND_IHDR) != 0) return true;
  auto be32 = [bytes](int at) {
    return (uint64_t)bytes[at] << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
  };
  return be32(16) * be32(20) * 4 <= (uint64_t)INT_MAX;  // 4: the largest depth it decodes to
}

namespace {

// What a decode holds while libpng runs; it lives in the caller of the function that
// sets the jump point, so that its fields are still right after libpng jumps back.
struct PngRead {
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_bytep *rows = nullptr;
  std::unique_ptr<DecodedSheet> sheet;
  ~PngRead() {
    delete[] rows;
    png_destroy_read_struct(&png, &info, nullptr);
  }
};

struct ByteSource {
  const unsigned char *at;
  size_t left;
};

void read_from_bytes(png_structp png, png_bytep out, png_size_t count) {
  ByteSource *source = static_cast<ByteSource *>(png_get_io_ptr(png));
  if (count > source->left) png_error(png, "Read Error");
  memcpy(out, source->at, count);
  source->at += count;
  source->left -= count;
}

// The decode proper, once `read` has been told where its bytes come from; false (and
// `read.sheet` empty) when libpng fails.
bool decode(PngRead &read) {
  if (setjmp(png_jmpbuf(read.png))) {
    read.sheet.reset();
    return false;
  }
  png_structp png = read.png;
  png_infop info = read.info;
  png_read_info(png, info);
  int colourType = png_get_color_type(png, info);
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_expand(png);
  int channels = (colourType & PNG_COLOR_MASK_COLOR) ? 3 : 1;
  int transparent = 0;
  png_get_tRNS(png, info, nullptr, &transparent, nullptr);
  if ((colourType & PNG_COLOR_MASK_ALPHA) || transparent != 0) channels++;
  int bitDepth = png_get_bit_depth(png, info);
  if (bitDepth < 8) {
    png_set_packing(png);
    png_set_expand(png);
  } else if (bitDepth == 16) {
    png_set_strip_16(png);
  }
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);

  read.sheet.reset(new DecodedSheet{(int)png_get_image_width(png, info),
                                    (int)png_get_image_height(png, info), channels, nullptr});
  DecodedSheet &sheet = *read.sheet;
  size_t rowBytes = (size_t)sheet.width * channels;
  // Not zeroed: a file cut short touches only the rows it holds.
  sheet.pixels.reset(new unsigned char[rowBytes * sheet.height]);
  read.rows = new png_bytep[sheet.height];
  for (int y = 0; y < sheet.height; y++) read.rows[y] = sheet.pixels.get() + y * rowBytes;
  for (int pass = png_set_interlace_handling(png); pass > 0; pass--)
    png_read_rows(png, read.rows, nullptr, sheet.height);
  png_read_end(png, info);
  return true;
}

// Sets up `read` for a decode; false when libpng cannot be set up.
bool start_read(PngRead &read) {
  read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (read.png) read.info = png_create_info_struct(read.png);
  return read.info != nullptr;
}

}  // namespace

std::unique_ptr<DecodedSheet> decode_sheet(const char *path) {
  FILE *in = fopen(path, "rb");
  if (!in) return nullptr;
  unsigned char header[24];
  size_t got = fread(header, 1, sizeof header, in);
  PngRead read;
  if (sheet_header_fits(header, got) && fseek(in, 0, SEEK_SET) == 0 && start_read(read)) {
    png_init_io(read.png, in);
    decode(read);
  }
  fclose(in);
  return std::move(read.sheet);
}

std::unique_ptr<DecodedSheet> decode_sheet_bytes(const unsigned char *png, size_t size) {
  PngRead read;
  ByteSource source = {png, size};
  if (!sheet_header_fits(png, size) || !start_read(read)) return nullptr;
  png_set_read_fn(read.png, &source, read_from_bytes);
  decode(read);
  return std::move(read.sheet);
}

SheetImage sheet_view(const DecodedSheet *s) {
  if (!s || s->width <= 0 || s->height <= 0 || s->depth < 1 || s->depth > 4 || !s->pixels)
    return {nullptr, 0, 0, 0};
  return {s->pixels.get(), s->width, s->height, s->depth};
}
