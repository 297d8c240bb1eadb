// The sprite sheet: decoded at start-up, and again whenever "gfx.png" changes while the
// editor runs; a cell is composed from the sheet's bytes, the same bytes the level tool
// renders, and the editor view keeps its composed cells only while the sheet is the same.
#include <FL/fl_draw.H>

#include <cerrno>
#include <cstring>

#include "views/views.h"

Fl_PNG_Image *spriteSheet;
static unsigned sheetGeneration;

// The toolkit decodes the bytes already read and bounded, so that what it sees is what
// was checked: a file swapped between the check and a second open could not pass.
Fl_PNG_Image *decode_toolkit_sheet(const unsigned char *png, size_t size) {
  if (!sheet_bytes_fit(png, size)) return nullptr;
  // No name: given one, the toolkit also files the image among its shared images, which
  // nothing here looks up and which would keep a pointer to it once it is freed.
  return new Fl_PNG_Image(nullptr, png, static_cast<int>(size));  // read_sheet_file: <= 16 MiB
}

// "gfx.png" read within the sheet's bounds and handed to the toolkit: false, with errno
// set, when it cannot be read; else `image` is what decode_toolkit_sheet gave.
static bool read_toolkit_sheet(Fl_PNG_Image **image) {
  std::string bytes;
  if (!read_sheet_file("gfx.png", bytes)) return false;
  *image = decode_toolkit_sheet(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
  return true;
}

void load_sprite_sheet() {
  if (spriteSheet) return;
  read_toolkit_sheet(&spriteSheet);
  sheetGeneration++;
}

unsigned sprite_sheet_generation() { return sheetGeneration; }

bool reload_sprite_sheet(std::string *why) {
  Fl_PNG_Image *next = nullptr;
  if (!read_toolkit_sheet(&next)) {
    *why = strerror(errno);
    return false;
  }
  // The toolkit decodes a file cut short, or broken, to no picture at all (libpng stops
  // at the first missing or damaged byte), so a picture it gives is the whole file's.
  if (!toolkit_sheet_view(next).pixels) {
    *why = "it is no whole PNG picture";
    delete next;
    return false;
  }
  delete spriteSheet;
  spriteSheet = next;
  sheetGeneration++;
  refresh_palette_images();
  editorMap->redraw();
  previewMap->redraw();
  return true;
}

SheetImage toolkit_sheet_view(const Fl_PNG_Image *s) {
  if (!s || s->w() <= 0 || s->h() <= 0 || s->d() < 1 || s->d() > 4 || s->count() < 1 ||
      !s->data()[0])
    return {nullptr, 0, 0, 0};
  // Composition reads rows without gaps; a padded decode is not a sheet it can address.
  if (s->ld() != 0 && s->ld() != s->w() * s->d()) return {nullptr, 0, 0, 0};
  return {reinterpret_cast<const unsigned char *>(s->data()[0]), s->w(), s->h(), s->d()};
}

SheetImage sprite_sheet_image() { return toolkit_sheet_view(spriteSheet); }

// The editor view does not draw through this: it composes every cell a redraw needs
// into one image and hands it over at once, one request to the X server in place of one
// a cell. This is the same drawing for a single cell, the form that draws a cell
// anywhere in a window; its test shows that the toolkit puts compose_cell's bytes on
// the screen unchanged.
void draw_cell(int g, int X, int Y) {
  unsigned char cell[CELL_PIXELS * CELL_PIXELS * 3];
  compose_cell(sprite_sheet_image(), g, cell, CELL_PIXELS * 3);
  fl_draw_image(cell, X, Y, CELL_PIXELS, CELL_PIXELS, 3);
}
