// The editor view: one game screen of the level under the scrollbars' origin, where
// mouse presses and drags paint tiles. The widget holds no state; painting goes
// through the level model's paint_tile.
#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <cstdio>

#include "views/views.h"

Fl_Scrollbar *verticalScrollbar;
Fl_Scrollbar *horizontalScrollbar;
Fl_Box *editorFrame;
Fl_Editor_Map *editorMap;

const int MIDDLE_BUTTON_ENTRY = 2;  // the solid ground the Quick Start text promises

Fl_Editor_Map::Fl_Editor_Map(int X, int Y, int W, int H) : Fl_Box(X, Y, W, H) {}

// Draws the cells of the view at (X0, Y0) that the current clip leaves visible. After a
// paint the clip is the painted block's, so only its cells are composed and sent; a
// whole redraw leaves all 510 visible.
static void draw_view_cells(int X0, int Y0) {
  if (!levelMap.graphicGrid) return;
  int X, Y, W, H;
  fl_clip_box(X0, Y0, VIEW_WIDTH, VIEW_HEIGHT, X, Y, W, H);
  if (W <= 0 || H <= 0) return;
  const int column = (X - X0) / CELL_PIXELS, row = (Y - Y0) / CELL_PIXELS;
  const CellArea part = {column, row, (X + W - X0 + CELL_PIXELS - 1) / CELL_PIXELS - column,
                         (Y + H - Y0 + CELL_PIXELS - 1) / CELL_PIXELS - row};
  // Room for the whole view, made once: a draw allocates nothing.
  static unsigned char pixels[VIEW_WIDTH * VIEW_HEIGHT * 3];
  // The cells composed for the sheet of `keptFor`: none before the first draw.
  static KeptCells kept;
  static unsigned keptFor;
  static bool keeping;
  if (!keeping || keptFor != sprite_sheet_generation()) {
    forget_kept_cells(&kept);
    keptFor = sprite_sheet_generation();
    keeping = true;
  }
  compose_view_part(sprite_sheet_image(), levelMap, part, pixels, &kept);
  fl_draw_image(pixels, X0 + column * CELL_PIXELS, Y0 + row * CELL_PIXELS,
                part.width * CELL_PIXELS, part.height * CELL_PIXELS, 3);
}

void Fl_Editor_Map::draw() { draw_view_cells(x(), y()); }

// A drag paints again only where repeating the tile makes sense: solid ground and
// single cells with the left button, anything with the middle or right button.
bool drag_paints(int state) {
  const TileDef &selected = tileCatalogue.entries[selectedEntry];
  return selected.type == SolidGround || (selected.width == 1 && selected.height == 1) ||
         (state & (FL_BUTTON2 | FL_BUTTON3));
}

// Right wins over middle, middle over the selection.
int entry_for_buttons(int state) {
  if (state & FL_BUTTON3) return SKY_ENTRY;
  if (state & FL_BUTTON2) return MIDDLE_BUTTON_ENTRY;
  return selectedEntry;
}

// Paints `entry` at the map cell shown under the pointer, with its console line.
static void paint_at_pointer(const Fl_Widget &view, int entry) {
  const int x = levelMap.viewColumn + (Fl::event_x() - view.x()) / CELL_PIXELS;
  const int y = levelMap.viewRow + (Fl::event_y() - view.y()) / CELL_PIXELS;
  if (entry == SKY_ENTRY)
    printf("Setting %d,%d sky\n", x, y);
  else
    printf("Setting tile %d,%d '%c'\n", x, y, tileCatalogue.entries[entry].shortForm);
  paint_tile(x, y, entry);
}

// The wheel comes from X as buttons 4 to 7, and the toolkit reports the release of the
// horizontal wheel's (6 and 7) as a release, which ends the drag while the stroke's
// button is still held. Whether this release is such a wheel step.
static bool wheel_step_within_stroke(int state) {
  return Fl::event_button() >= 4 && (state & (FL_BUTTON1 | FL_BUTTON2 | FL_BUTTON3));
}

int Fl_Editor_Map::handle(int event) {
  const int state = Fl::event_state();
  switch (event) {
    case FL_DRAG:
      if (!drag_paints(state)) return 0;
      [[fallthrough]];  // a drag that paints is handled as a press
    case FL_PUSH:
      paint_at_pointer(*this, entry_for_buttons(state));
      return 1;
    case FL_RELEASE:
      if (!wheel_step_within_stroke(state)) return 0;
      Fl::pushed(this);  // the stroke goes on: the next motions are its drags again
      return 1;
    default:
      return 0;
  }
}

static void vertical_scrolled(Fl_Widget *, void *) {
  levelMap.viewRow = static_cast<int>(verticalScrollbar->value()) / CELL_PIXELS;
  editorMap->redraw();
}

static void horizontal_scrolled(Fl_Widget *, void *) {
  levelMap.viewColumn = static_cast<int>(horizontalScrollbar->value()) / CELL_PIXELS;
  editorMap->redraw();
}

void make_editor_view() {
  verticalScrollbar = new Fl_Scrollbar(690, 235, 25, 285);
  verticalScrollbar->maximum(16);
  verticalScrollbar->callback(vertical_scrolled);
  verticalScrollbar->linesize(8);
  horizontalScrollbar = new Fl_Scrollbar(195, 525, 490, 25);
  horizontalScrollbar->type(FL_HORIZONTAL);
  horizontalScrollbar->callback(horizontal_scrolled);
  editorFrame = new Fl_Box(195, 235, 490, 285);
  editorFrame->box(FL_DOWN_BOX);
  // The view covers its own rectangle wholly, so it needs no box of its own.
  editorMap = new Fl_Editor_Map(200, 243, VIEW_WIDTH, VIEW_HEIGHT);
  editorMap->box(FL_NO_BOX);
}
