// The main window and the widgets it owns directly. The window is deactivated before
// its first child exists, so everything in it is drawn dimmed from the first frame on,
// while each child keeps its own active flag and so still takes every event.
#include <climits>

#include "app/app.h"
#include "views/views.h"

Fl_Double_Window *mainWindow;
Fl_Group *tileSelectionGroup;
Fl_Menu_Bar *menuBar;
Fl_Counter *widthCounter;
Fl_Counter *heightCounter;
Fl_Button *commentsButton;

// The counters only show the map size: no callback, so their arrows change nothing else.
static Fl_Counter *make_size_counter(int x, const char *label, double value) {
  Fl_Counter *c = new Fl_Counter(x, 235, 70, 25, label);
  c->type(FL_SIMPLE_COUNTER);
  c->minimum(16);
  c->maximum(1024);
  c->step(16);
  c->value(value);
  return c;
}

// A scrollbar's extent in pixels; a map too wide for that in an int gets the largest.
static int map_pixels(int cells) {
  long long pixels = static_cast<long long>(cells) * CELL_PIXELS;
  return pixels > INT_MAX ? INT_MAX : static_cast<int>(pixels);
}

// Brings the counters and scrollbars up to a replaced map's size and view origin; the
// views redraw it through their own listener.
static void sync_view_controls() {
  widthCounter->value(levelMap.width);
  heightCounter->value(levelMap.height);
  horizontalScrollbar->value(levelMap.viewColumn * CELL_PIXELS, VIEW_WIDTH, 0,
                             map_pixels(levelMap.width));
  verticalScrollbar->value(levelMap.viewRow * CELL_PIXELS, VIEW_HEIGHT, 0,
                           map_pixels(levelMap.height));
}

Fl_Double_Window *make_main_window() {
  // Its position on the screen is the window system's choice.
  mainWindow = new Fl_Damage_Window(720, 553, "Tarnby Level Editor by Wexmoor");
  mainWindow->deactivate();
  mainWindow->callback(close_command);

  tileSelectionGroup = new Fl_Group(10, 45, TILE_SELECTION_WIDTH, 185, "Tile Selection");
  tileSelectionGroup->box(FL_ROUNDED_BOX);
  tileSelectionGroup->labeltype(FL_ENGRAVED_LABEL);
  tileSelectionGroup->align(FL_ALIGN_TOP | FL_ALIGN_LEFT);
  make_fixed_palette_buttons();
  build_palette(tileSelectionGroup);
  tileSelectionGroup->end();

  menuBar = new Fl_Menu_Bar(0, 0, 720, 25);
  menuBar->menu(mainMenu);

  widthCounter = make_size_counter(15, "Width", 32);
  heightCounter = make_size_counter(95, "Height", 16);

  make_editor_view();
  make_comments_button();
  make_preview_map();
  // Now that both map views exist, they and the controls follow the map's changes.
  damage_views_on_map_changes();
  listen_to_map({nullptr, sync_view_controls});

  // No resizable widget: the window keeps its size and nothing is laid out again.
  return mainWindow;
}
