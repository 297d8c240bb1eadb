// The files the level tool's commands write, PNG pictures and HTML pages: which existing
// files they may replace, and the writing itself through the shared writers (files/),
// each replacing its target the way a level save does: whole or not at all.
#ifndef TARNBY_LEVEL_TOOL_OUTPUT_FILES_H
#define TARNBY_LEVEL_TOOL_OUTPUT_FILES_H

#include <string>
#include <vector>

// What a command writes; an existing file is only replaced by one of its own kind.
enum OutputKind { PNG_OUTPUT, HTML_OUTPUT };

// The reason `outputs` may not be written by `command` (its name, for the reason) as
// files of `kind` when it reads `inputs`, or empty when they may: an output that is an
// input or another output (through links of either kind), or an existing file of
// another kind (arguments swapped), would lose what the command has not finished reading.
std::string outputs_refused(const char *command, OutputKind kind,
                            const std::vector<std::string> &inputs,
                            const std::vector<std::string> &outputs);

// Writes `width` x `height` RGB pixels (3 bytes each, rows without gaps) to `path` as an
// 8-bit RGB PNG, replacing the file whole and durably through write_png_file
// (files/png_write.h). Returns false with "cannot write 'PATH': REASON" in `error`,
// leaving any earlier file at `path` whole and no temporary file behind.
bool write_picture(const std::string &path, const unsigned char *rgb, int width, int height,
                   std::string &error);

// Writes the page `html` to `path` the same way, whole or not at all.
bool write_page(const std::string &path, const std::string &html, std::string &error);

// The same picture as the bytes of a PNG file, into `png`. Returns false, leaving `png`
// unchanged, when it could not be encoded.
bool png_bytes(const unsigned char *rgb, int width, int height, std::string &png);

#endif
