// The sprite sheet's bounds and a decoder of its own: every "gfx.png" passes the same
// bounds before any decoder sees it, and programs without a display (the level tool)
// decode it with libpng alone into the bytes the editor's toolkit image holds.
#ifndef TARNBY_SHEET_DECODE_H
#define TARNBY_SHEET_DECODE_H

#include <cstddef>
#include <memory>
#include <string>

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

// Whether the `size` PNG bytes at `png` may be handed to a decoder: sheet_header_fits
// takes them, every chunk ends inside them, and no text chunk is larger than 1 MiB.
bool sheet_bytes_fit(const unsigned char *png, size_t size);

// The whole of the regular file at `path` into `bytes`; false when it is no regular
// file, does not open or read, or is larger than a sheet may be (16 MiB).
bool read_sheet_file(const char *path, std::string &bytes);

// The PNG file at `path`, or the `size` PNG bytes at `png`, decoded as a sprite sheet;
// null when read_sheet_file or sheet_bytes_fit refuses it, or libpng fails on it.
std::unique_ptr<DecodedSheet> decode_sheet(const char *path);
std::unique_ptr<DecodedSheet> decode_sheet_bytes(const unsigned char *png, size_t size);

// The sheet's bytes for composition; pixels null for no sheet (null allowed).
SheetImage sheet_view(const DecodedSheet *sheet);

#endif
