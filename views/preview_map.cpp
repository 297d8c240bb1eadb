// The preview: the whole level at one pixel a cell, each in the colour the editor view
// gives that cell's centre. Only the cells the widget can show are composed, so a
// redraw costs the same for any map size.
#include <FL/fl_draw.H>

#include <vector>

#include "views/views.h"

Fl_Preview_Map *previewMap;

Fl_Preview_Map::Fl_Preview_Map(int X, int Y, int W, int H, const char *label)
    : Fl_Box(X, Y, W, H, label) {}

void Fl_Preview_Map::draw() {
  const SheetImage sheet = sprite_sheet_image();
  if (levelMap.width <= 0 || levelMap.height <= 0 || !levelMap.graphicGrid || !sheet.pixels)
    return;
  // The widget's whole picture, black beyond a smaller map: the same pixels as a black
  // fill under the map's own, in one image, so that a redraw costs what the widget's
  // size costs and no more or less for any map.
  std::vector<unsigned char> picture(static_cast<size_t>(w()) * h() * 3);
  compose_preview(sheet, levelMap, w(), h(), picture.data());
  fl_draw_image(picture.data(), x(), y(), w(), h(), 3);
}

// Undo and redo change graphics the views show; the history calls this after each step.
static void redraw_map_views() {
  editorMap->redraw();
  previewMap->redraw();
}

void make_preview_map() {
  previewMap = new Fl_Preview_Map(5, 330, 180, 190, "overall map");
  previewMap->tooltip("Preview of the overall map");
  // The box is set for its look in the widget's settings; draw() paints over it wholly.
  previewMap->box(FL_ENGRAVED_BOX);
  previewMap->align(FL_ALIGN_BOTTOM);
  historyRedraw = redraw_map_views;
}
