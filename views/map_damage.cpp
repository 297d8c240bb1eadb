// What a change of the map costs on the screen, heard from the map's listener list: of
// a change of some cells, only the pixels that show those cells, in the editor view and
// in the preview, are marked as damaged, through the toolkit's own damage regions; a
// replaced map redraws both views whole. Each widget's draw then redraws what its clip
// box covers, and the double-buffered window copies just that to the screen.
#include "views/views.h"

// The cells of `a` that lie in `b`; an area without cells when none do.
static CellArea intersect(const CellArea &a, const CellArea &b) {
  const int x = std::max(a.x, b.x), y = std::max(a.y, b.y);
  const int endX = std::min(a.x + a.width, b.x + b.width);
  const int endY = std::min(a.y + a.height, b.y + b.height);
  if (endX <= x || endY <= y) return {0, 0, 0, 0};
  return {x, y, endX - x, endY - y};
}

// Marks W x H pixels at (X, Y) of `widget` as damaged. A rectangle of more than half
// the widget costs about what the whole does, so the whole is redrawn.
static void damage_rectangle(Fl_Widget &widget, int X, int Y, int W, int H) {
  if (2LL * W * H > static_cast<long long>(widget.w()) * widget.h())
    widget.redraw();
  else
    widget.damage(FL_DAMAGE_USER1, X, Y, W, H);
}

static void damage_map_cells(const CellArea &cells) {
  const CellArea view = {levelMap.viewColumn, levelMap.viewRow, SCREEN_COLUMNS, SCREEN_ROWS};
  const CellArea shown = intersect(cells, view);
  if (shown.width > 0)
    damage_rectangle(*editorMap, editorMap->x() + (shown.x - view.x) * CELL_PIXELS,
                     editorMap->y() + (shown.y - view.y) * CELL_PIXELS, shown.width * CELL_PIXELS,
                     shown.height * CELL_PIXELS);
  const CellArea sampled = intersect(cells, {0, 0, previewMap->w(), previewMap->h()});
  if (sampled.width > 0)
    damage_rectangle(*previewMap, previewMap->x() + sampled.x, previewMap->y() + sampled.y,
                     sampled.width, sampled.height);
}

static void damage_whole_map() {
  editorMap->redraw();
  previewMap->redraw();
}

void damage_views_on_map_changes() { listen_to_map({damage_map_cells, damage_whole_map}); }
