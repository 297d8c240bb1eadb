// The sprite sheet's decoding: "gfx.png" into bytes that composition reads. Plain libpng,
// no toolkit, so that programs without a display (the level tool, the fuzz targets)
// decode a sheet exactly as the editor does.
#ifndef TARNBY_SHEET_DECODE_H
#define TARNBY_SHEET_DECODE_H

#include <cstddef>
#include <memory>

#include "views/compose.h"

// A decoded sheet: `depth` bytes a pixel (1 grey, 2 grey and alpha, 3 RGB, 4 RGBA),
// rows without gaps, the layout the toolkit's PNG image gives.
struct DecodedSheet {
  int width, height, depth;
  std::unique_ptr<unsigned char[]> pixels;
};

// Whether a PNG that begins with `bytes` can be decoded into one buffer whose size fits
// an int (width x height x depth, as the toolkit's images size theirs): a header that
// claims more pixels is refused. Bytes that are no PNG header pass; decoding rejects
// those itself.
bool sheet_header_fits(const unsigned char *bytes, size_t size);

// The PNG file at `path`, or the `size` PNG bytes at `png`, decoded as a sprite sheet;
// null when it does not open, sheet_header_fits refuses it or libpng fails on it.
std::unique_ptr<DecodedSheet> decode_sheet(const char *path);
std::unique_ptr<DecodedSheet> decode_sheet_bytes(const unsigned char *png, size_t size);

// The sheet's bytes for composition; pixels null for no sheet (null allowed).
SheetImage sheet_view(const DecodedSheet *sheet);

#endif
