// Decoding "gfx.png" with libpng into the layout the toolkit's PNG image gives (a
// palette expanded to RGB, transparency to an alpha channel, 16 bits cut to 8, grey
// below 8 bits widened), so that the level tool reads the same pixels the editor shows
// through the toolkit, and any libpng error means no sheet.
#include "views/sheet_decode.h"

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "files/regular_file.h"

// Bounds on what a sheet may cost, far above any drawn sheet (the demo's is 512 x 1174):
// the file is read whole before decoding, and the pixels are one buffer. Together they
// keep the editor within about 100 MB of its usual size whatever "gfx.png" holds.
const size_t SHEET_FILE_MAX = 16 << 20;
const uint64_t SHEET_PIXEL_BYTES_MAX = 64 << 20;    // 512 x 32768 pixels of RGBA
// A sheet needs no text; image programs write a few kilobytes of it, seldom more.
const uint32_t TEXT_CHUNK_MAX = 1 << 20;

static uint32_t be32(const unsigned char *p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

bool sheet_header_fits(const unsigned char *bytes, size_t size) {
  static const unsigned char SIGNATURE_AND_IHDR[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a,
                                                     '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  if (size < 24 || memcmp(bytes, SIGNATURE_AND_IHDR, sizeof SIGNATURE_AND_IHDR) != 0) return true;
  return static_cast<uint64_t>(be32(bytes + 16)) * be32(bytes + 20) * 4 <=  // 4: RGBA
         SHEET_PIXEL_BYTES_MAX;
}

// Whether every chunk of the `size` bytes of `png` ends inside them, and no text chunk
// is larger than TEXT_CHUNK_MAX: libpng believes a chunk's length field, and skipping a
// text chunk that claims two gigabytes made it take that much memory.
static bool sheet_chunks_fit(const unsigned char *png, size_t size) {
  size_t at = 8;                // past the signature
  while (size >= at + 12) {
    uint32_t length = be32(png + at);
    const unsigned char *type = png + at + 4;
    if (length > size - at - 12) return false;
    bool text = memcmp(type, "tEXt", 4) == 0 || memcmp(type, "zTXt", 4) == 0 ||
                memcmp(type, "iTXt", 4) == 0;
    if (text && length > TEXT_CHUNK_MAX) return false;
    if (memcmp(type, "IEND", 4) == 0) break;
    at += 12 + static_cast<size_t>(length);
  }
  return true;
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

  read.sheet.reset(new DecodedSheet{static_cast<int>(png_get_image_width(png, info)),
                                    static_cast<int>(png_get_image_height(png, info)), channels,
                                    nullptr});
  DecodedSheet &sheet = *read.sheet;
  size_t rowBytes = static_cast<size_t>(sheet.width) * channels;
  // Not zeroed: a file cut short touches only the rows it holds.
  sheet.pixels.reset(new unsigned char[rowBytes * sheet.height]);
  read.rows = new png_bytep[sheet.height];
  for (int y = 0; y < sheet.height; y++) read.rows[y] = sheet.pixels.get() + y * rowBytes;
  for (int pass = png_set_interlace_handling(png); pass > 0; pass--)
    png_read_rows(png, read.rows, nullptr, sheet.height);
  png_read_end(png, info);
  return true;
}

// libpng's own handlers print each complaint on standard error; a decode that fails
// gives null, and its callers say why in their own words.
[[noreturn]] void quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quiet_warning(png_structp, png_const_charp) {}

// Sets up `read` for a decode; false when libpng cannot be set up.
bool start_read(PngRead &read) {
  read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
  if (!read.png) return false;
  // What a compressed text chunk may unpack to, like what it may hold.
  png_set_chunk_malloc_max(read.png, TEXT_CHUNK_MAX);
  read.info = png_create_info_struct(read.png);
  return read.info != nullptr;
}

}  // namespace

bool sheet_bytes_fit(const unsigned char *png, size_t size) {
  return sheet_header_fits(png, size) && sheet_chunks_fit(png, size);
}

bool read_sheet_file(const char *path, std::string &bytes) {
  return read_regular_file(path, SHEET_FILE_MAX, bytes);
}

std::unique_ptr<DecodedSheet> decode_sheet(const char *path) {
  std::string bytes;
  if (!read_sheet_file(path, bytes)) return nullptr;
  return decode_sheet_bytes(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
}

std::unique_ptr<DecodedSheet> decode_sheet_bytes(const unsigned char *png, size_t size) {
  if (!sheet_bytes_fit(png, size)) return nullptr;
  PngRead read;
  ByteSource source = {png, size};
  if (!start_read(read)) return nullptr;
  png_set_read_fn(read.png, &source, read_from_bytes);
  decode(read);
  return std::move(read.sheet);
}

SheetImage sheet_view(const DecodedSheet *s) {
  if (!s || s->width <= 0 || s->height <= 0 || s->depth < 1 || s->depth > 4 || !s->pixels)
    return {nullptr, 0, 0, 0};
  return {s->pixels.get(), s->width, s->height, s->depth};
}
