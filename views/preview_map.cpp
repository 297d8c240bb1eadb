// The preview: the whole level at one pixel a cell, each in the colour the editor view
// gives that cell's centre. Only the cells the widget can show are composed, so a
// redraw costs the same for any map size.
#include <FL/fl_draw.H>

#include <algorithm>
#include <vector>

#include "views/views.h"

Fl_Preview_Map *previewMap;

Fl_Preview_Map::Fl_Preview_Map(int X, int Y, int W, int H, const char *label)
    : Fl_Box(X, Y, W, H, label) {}

void Fl_Preview_Map::draw() {
  const SheetImage sheet = sprite_sheet_image();
  if (levelMap.width <= 0 || levelMap.height <= 0 || !levelMap.graphicGrid || !sheet.pixels)
    return;
  const int columns = std::min(levelMap.width, w()), rows = std::min(levelMap.height, h());
  std::vector<unsigned char> picture(static_cast<size_t>(columns) * rows * 3);
  compose_preview(sheet, levelMap, columns, rows, picture.data());
  if (levelMap.width < w() || levelMap.height < h()) fl_rectf(x(), y(), w(), h(), 0, 0, 0);
  fl_push_clip(x(), y(), w(), h());
  fl_draw_image(picture.data(), x(), y(), columns, rows, 3);
  fl_pop_clip();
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
