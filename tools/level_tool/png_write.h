// Writing the level tool's RGB pictures and pages, through the shared writers (files/).
// A render replaces its target the way a level save does: whole or not at all.
#ifndef TARNBY_LEVEL_TOOL_PNG_WRITE_H
#define TARNBY_LEVEL_TOOL_PNG_WRITE_H

#include <string>

// Writes `width` x `height` RGB pixels (3 bytes each, rows without gaps) to `path` as an
// 8-bit RGB PNG, replacing the file whole and durably through replace_file
// (files/replace_file.h). Returns false with the reason in `error`, leaving any earlier
// file at `path` whole and no temporary file behind.
bool write_png(const std::string &path, const unsigned char *rgb, int width, int height,
               std::string &error);

// Writes `bytes` to `path` the same way, whole or not at all.
bool write_file_whole(const std::string &path, const std::string &bytes, std::string &error);

// The same picture as the bytes of a PNG file, into `png`. Returns false, leaving `png`
// unchanged, when it could not be encoded.
bool png_bytes(const unsigned char *rgb, int width, int height, std::string &png);

#endif
