// The map views' benchmarks, drawn into the editor's real main window under the X
// server the bench started. Every timed step ends with XSync, so the server's work of
// putting the pixels on the screen is inside the figure, for floors and views alike.
#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <vector>

#include "bench/bench.h"
#include "bench/fixture.h"
#include "level/level.h"
#include "views/views.h"

static const int VIEW_MAP_SIZE = 128;

static void wait_for_server() { XSync(fl_display, False); }

static void view_redraw(benchmark::State &state) {
  use_painted_map(VIEW_MAP_SIZE, VIEW_MAP_SIZE);
  editorMap->window()->make_current();
  for (auto _ : state) {
    editorMap->draw();
    wait_for_server();
  }
}

// The worst case for a redraw: no graphic shown twice, so nothing composed can be reused.
static void view_redraw_distinct(benchmark::State &state) {
  use_painted_map(VIEW_MAP_SIZE, VIEW_MAP_SIZE);
  for (int i = 0; i < SCREEN_ROWS; i++)
    for (int j = 0; j < SCREEN_COLUMNS; j++)
      levelMap.graphicGrid[(levelMap.viewRow + i) * levelMap.width + levelMap.viewColumn + j] =
          (10 + i) * SHEET_COLUMNS + j;
  forget_painted_map();
  view_redraw(state);
}

// What a view redraw cannot beat: handing a ready view picture to the toolkit.
static void view_floor(benchmark::State &state) {
  use_painted_map(VIEW_MAP_SIZE, VIEW_MAP_SIZE);
  std::vector<unsigned char> picture(VIEW_WIDTH * VIEW_HEIGHT * 3);
  compose_view(sprite_sheet_image(), levelMap, picture.data());
  editorMap->window()->make_current();
  for (auto _ : state) {
    fl_draw_image(picture.data(), editorMap->x(), editorMap->y(), VIEW_WIDTH, VIEW_HEIGHT, 3);
    wait_for_server();
  }
}

static void preview_redraw(benchmark::State &state, int width, int height) {
  use_painted_map(width, height);
  previewMap->window()->make_current();
  for (auto _ : state) {
    previewMap->draw();
    wait_for_server();
  }
}

static void preview_30x17(benchmark::State &state) { preview_redraw(state, 30, 17); }
static void preview_180x190(benchmark::State &state) { preview_redraw(state, 180, 190); }
static void preview_1024(benchmark::State &state) { preview_redraw(state, 1024, 1024); }
static void preview_4096(benchmark::State &state) { preview_redraw(state, 4096, 4096); }

// One left-button drag event over the view, as the toolkit delivers it, walking the
// visible cells; timed up to the end of the flush that redraws both views.
static void paint_event(benchmark::State &state, int width, int height) {
  use_painted_map(width, height);
  selectedEntry = PAINT_ENTRY;
  empty_console();
  Fl::flush();
  wait_for_server();
  Fl::e_state = FL_BUTTON1;
  long events = 0;
  for (auto _ : state) {
    Fl::e_x = editorMap->x() + 8 + CELL_PIXELS * static_cast<int>(events % SCREEN_COLUMNS);
    Fl::e_y = editorMap->y() + 8 + CELL_PIXELS * static_cast<int>(events / SCREEN_COLUMNS % SCREEN_ROWS);
    events++;
    editorMap->handle(FL_DRAG);
    Fl::flush();
    wait_for_server();
  }
  Fl::e_state = 0;
  if (undoStack.size() != static_cast<size_t>(events)) state.SkipWithError("a drag did not paint");
  clear_history();
}

static void paint_128(benchmark::State &state) { paint_event(state, 128, 128); }
// The preview's widget size: from here on a larger map adds no preview cell to draw.
static void paint_180x190(benchmark::State &state) { paint_event(state, 180, 190); }
static void paint_4096(benchmark::State &state) { paint_event(state, 4096, 4096); }

void register_view_benchmarks() {
  add_benchmark("view_redraw/480x272", view_redraw);
  add_benchmark("view_floor_fl_draw_image/480x272", view_floor);
  add_benchmark("view_redraw_510_graphics/480x272", view_redraw_distinct);
  add_benchmark("preview_redraw/30x17", preview_30x17);
  add_benchmark("preview_redraw/180x190", preview_180x190);
  add_benchmark("preview_redraw/1024x1024", preview_1024);
  add_benchmark("preview_redraw/4096x4096", preview_4096);
  add_benchmark("paint_event_drag/128x128", paint_128);
  add_benchmark("paint_event_drag/180x190", paint_180x190);
  add_benchmark("paint_event_drag/4096x4096", paint_4096);
}
