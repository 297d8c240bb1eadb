// The preview: the whole level at one pixel a cell, each in the colour the editor view
// gives that cell's centre. Only the cells the widget shows inside its clip are composed,
// so a redraw costs the same for any map size, and after a paint only the changed cells.
#include <FL/fl_draw.H>

#include <vector>

#include "views/views.h"

Fl_Preview_Map *previewMap;

Fl_Preview_Map::Fl_Preview_Map(int X, int Y, int W, int H, const char *label)
    : Fl_Box(X, Y, W, H, label) {}

void Fl_Preview_Map::draw() {
  const SheetImage sheet = sprite_sheet_image();
  // Before the first level, or without a sheet, there is nothing to show; a map of no
  // cells shows black, like the part of the widget beyond a smaller map.
  if (!levelMap.graphicGrid || !sheet.pixels) return;
  // The part of the widget's picture inside the clip (all of it after a whole redraw),
  // black beyond a smaller map: the same pixels as a black fill under the map's own, in
  // one image, so that a redraw costs what the widget's size costs and no more or less
  // for any map.
  int X, Y, W, H;
  fl_clip_box(x(), y(), w(), h(), X, Y, W, H);
  if (W <= 0 || H <= 0) return;
  // Kept from draw to draw and grown only to the widget's size: a draw allocates nothing.
  static std::vector<unsigned char> picture;
  const size_t size = static_cast<size_t>(W) * H * 3;
  if (picture.size() < size) picture.resize(size);
  compose_preview_part(sheet, levelMap, {X - x(), Y - y(), W, H}, picture.data());
  fl_draw_image(picture.data(), X, Y, W, H, 3);
}

void make_preview_map() {
  previewMap = new Fl_Preview_Map(5, 330, 180, 190, "overall map");
  previewMap->tooltip("Preview of the overall map");
  // The box is set for its look in the widget's settings; draw() paints over it wholly.
  previewMap->box(FL_ENGRAVED_BOX);
  previewMap->align(FL_ALIGN_BOTTOM);
}
