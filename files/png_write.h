// Writing 8-bit RGB and RGBA pictures as PNG through libpng: into memory, or replacing a
// file whole and durably through replace_file, as every save does.
#ifndef TARNBY_PNG_WRITE_H
#define TARNBY_PNG_WRITE_H

#include <string>

// Encodes `width` x `height` pixels of `channels` bytes each (3: RGB, 4: RGBA; rows
// without gaps) as a PNG into `png`, with no time stamp or other varying chunk, so the
// same pixels always give the same bytes. Returns false with libpng's reason in
// `error`, leaving `png` unchanged.
bool encode_png(const unsigned char *pixels, int width, int height, int channels,
                std::string &png, std::string &error);

// The same picture replacing the file `path`. Returns false with the reason in `error`
// (save_error_text's, or libpng's), leaving any earlier file at `path` whole and no
// temporary file behind.
bool write_png_file(const char *path, const unsigned char *pixels, int width, int height,
                    int channels, std::string &error);

#endif
