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

// Whether a PNG that begins with `bytes` claims no more pixels than a sheet may have
// (64 MiB of them at 4 bytes each). Bytes that are no PNG header pass; decoding rejects
// those itself.
bool sheet_header_fits(const unsigned char *bytes, size_t size);

// The PNG file at `path`, or the `size` PNG bytes at `png`, decoded as a sprite sheet;
// null when the file is no regular file or does not open, when it is larger than a
// sheet may be (16 MiB), sheet_header_fits refuses it, a chunk runs past its end or a
// text chunk is larger than 1 MiB, or libpng fails on it.
std::unique_ptr<DecodedSheet> decode_sheet(const char *path);
std::unique_ptr<DecodedSheet> decode_sheet_bytes(const unsigned char *png, size_t size);

// The sheet's bytes for composition; pixels null for no sheet (null allowed).
SheetImage sheet_view(const DecodedSheet *sheet);

#endif
