// The sprite sheet and the editor view's drawing: the sheet is decoded once at
// start-up, and every redraw composes the visible cells afresh and hands them to the
// toolkit in one image, the same bytes the level tool renders.
#include <FL/fl_draw.H>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "views/views.h"

Fl_PNG_Image *spriteSheet;

bool sheet_header_fits(const unsigned char *bytes, size_t size) {
  static const unsigned char SIGNATURE_AND_IHDR[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a,
                                                     '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  if (size < 24 || memcmp(bytes, SIGNATURE_AND_IHDR, sizeof SIGNATURE_AND_IHDR) != 0) return true;
  auto be32 = [bytes](int at) {
    return (uint64_t)bytes[at] << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
  };
  return be32(16) * be32(20) * 4 <= (uint64_t)INT_MAX;  // 4: the largest depth it decodes to
}

Fl_PNG_Image *decode_sheet(const char *path) {
  unsigned char header[24];
  FILE *in = fopen(path, "rb");
  size_t got = in ? fread(header, 1, sizeof header, in) : 0;
  if (in) fclose(in);
  return sheet_header_fits(header, got) ? new Fl_PNG_Image(path) : nullptr;
}

void load_sprite_sheet() {
  if (!spriteSheet) spriteSheet = decode_sheet("gfx.png");
}

SheetImage sprite_sheet_image() { return sheet_view(spriteSheet); }

SheetImage sheet_view(const Fl_PNG_Image *s) {
  if (!s || s->w() <= 0 || s->h() <= 0 || s->d() < 1 || s->d() > 4 || s->count() < 1 ||
      !s->data()[0])
    return {nullptr, 0, 0, 0};
  // Composition reads rows without gaps; a padded decode is not a sheet it can address.
  if (s->ld() != 0 && s->ld() != s->w() * s->d()) return {nullptr, 0, 0, 0};
  return {reinterpret_cast<const unsigned char *>(s->data()[0]), s->w(), s->h(), s->d()};
}

void draw_cell(int g, int X, int Y) {
  unsigned char cell[CELL_PIXELS * CELL_PIXELS * 3];
  compose_cell(sprite_sheet_image(), g, cell, CELL_PIXELS * 3);
  fl_draw_image(cell, X, Y, CELL_PIXELS, CELL_PIXELS, 3);
}

void draw_view_cells(int X0, int Y0) {
  if (!levelMap.graphicGrid) return;
  std::vector<unsigned char> view(VIEW_WIDTH * VIEW_HEIGHT * 3);
  compose_view(sprite_sheet_image(), levelMap, view.data());
  fl_draw_image(view.data(), X0, Y0, VIEW_WIDTH, VIEW_HEIGHT, 3);
}
