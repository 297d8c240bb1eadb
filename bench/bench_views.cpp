// The map views' benchmarks, drawn into the editor's real main window under the X
// server the bench started. Every timed step ends with XSync, so the server's work of
// putting the pixels on the screen is inside the figure, for floors and views alike.
#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/fixture.h"
#include "level/level.h"
#include "views/views.h"

static const int VIEW_MAP_SIZE = 128;

static void wait_for_server() { XSync(fl_display, False); }

static void use_view_map() {
  use_painted_map(VIEW_MAP_SIZE, VIEW_MAP_SIZE);
  editorMap->window()->make_current();
}

// A whole redraw of the view (no clip is set outside a flush).
static void draw_view() {
  editorMap->draw();
  wait_for_server();
}

const Work viewRedraw = {"view_redraw/480x272", use_view_map, draw_view};

// The worst case for a redraw: no graphic shown twice, so nothing composed can be reused.
static void use_distinct_view_map() {
  use_view_map();
  forget_painted_map();
  for (int i = 0; i < SCREEN_ROWS; i++)
    for (int j = 0; j < SCREEN_COLUMNS; j++)
      levelMap.graphicGrid[(levelMap.viewRow + i) * levelMap.width + levelMap.viewColumn + j] =
          (10 + i) * SHEET_COLUMNS + j;
}

static const Work viewRedrawDistinct = {"view_redraw_510_graphics/480x272", use_distinct_view_map,
                                        draw_view};

// What a view redraw cannot beat: handing a ready view picture to the toolkit.
static std::vector<unsigned char> viewPicture(VIEW_WIDTH * VIEW_HEIGHT * 3);

static void use_view_picture() {
  use_view_map();
  compose_view(sprite_sheet_image(), levelMap, viewPicture.data());
}

static void draw_view_picture() {
  fl_draw_image(viewPicture.data(), editorMap->x(), editorMap->y(), VIEW_WIDTH, VIEW_HEIGHT, 3);
  wait_for_server();
}

const Work viewFloor = {"view_floor_fl_draw_image/480x272", use_view_picture, draw_view_picture};

static void draw_preview() {
  previewMap->draw();
  wait_for_server();
}

template <int W, int H>
static void use_preview_map() {
  use_painted_map(W, H);
  previewMap->window()->make_current();
}

static const Work preview30x17 = {"preview_redraw/30x17", use_preview_map<30, 17>, draw_preview};
const Work preview180x190 = {"preview_redraw/180x190", use_preview_map<180, 190>, draw_preview};
static const Work preview1024 = {"preview_redraw/1024x1024", use_preview_map<1024, 1024>,
                                 draw_preview};
const Work preview4096 = {"preview_redraw/4096x4096", use_preview_map<4096, 4096>, draw_preview};

// One left-button drag event over the view, as the toolkit delivers it, walking the
// visible cells; timed up to the end of the flush that redraws what it damaged.
static long paintEvents;

template <int W, int H>
static void use_paint_map() {
  use_painted_map(W, H);
  selectedEntry = PAINT_ENTRY;
  empty_console();
  Fl::flush();
  wait_for_server();
}

static void drag_once() {
  Fl::e_x = editorMap->x() + 8 + CELL_PIXELS * static_cast<int>(paintEvents % SCREEN_COLUMNS);
  Fl::e_y = editorMap->y() + 8 + CELL_PIXELS * static_cast<int>(paintEvents / SCREEN_COLUMNS % SCREEN_ROWS);
  paintEvents++;
  Fl::e_state = FL_BUTTON1;
  editorMap->handle(FL_DRAG);
  Fl::e_state = 0;
}

static void paint_once() {
  drag_once();
  Fl::flush();
  wait_for_server();
}

// The same paint event as the editor handled it before it redrew only what changed:
// both views redrawn whole at the flush.
static void paint_and_redraw_whole() {
  drag_once();
  editorMap->redraw();
  previewMap->redraw();
  Fl::flush();
  wait_for_server();
}

const Work paint128 = {"paint_event_drag/128x128", use_paint_map<128, 128>, paint_once};
// The preview's widget size: from here on a larger map adds no preview cell to draw.
static const Work paint180x190 = {"paint_event_drag/180x190", use_paint_map<180, 190>, paint_once};
const Work paint4096 = {"paint_event_drag/4096x4096", use_paint_map<4096, 4096>, paint_once};
const Work paintWhole128 = {"paint_event_redraw_whole/128x128", use_paint_map<128, 128>,
                            paint_and_redraw_whole};

static void nothing_to_prepare() {}

// The start-up's work on the sheet: "gfx.png" read within the bounds and decoded.
static void decode_sheet_as_at_start() {
  std::string bytes;
  if (!read_sheet_file("gfx.png", bytes)) fail_bench("gfx.png cannot be read");
  delete decode_toolkit_sheet(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
}

const Work sheetDecode = {"sheet_decode_at_start/gfx.png", nothing_to_prepare,
                          decode_sheet_as_at_start};

// A reload once "gfx.png" changed: the same read and decode, the old sheet freed, the
// palette's pictures cut again; the views' redraw that it asks for is the redraw above.
static void reload_sheet() {
  std::string why;
  if (!reload_sprite_sheet(&why)) fail_bench(why.c_str());
}

const Work sheetReload = {"sheet_reload/gfx.png", nothing_to_prepare, reload_sheet};

void register_view_benchmarks() {
  for (const Work *work : {&viewRedraw, &viewFloor, &viewRedrawDistinct, &preview30x17,
                           &preview180x190, &preview1024, &preview4096, &paint128, &paint180x190,
                           &paint4096, &paintWhole128, &sheetDecode, &sheetReload})
    add_benchmark(*work);
}
