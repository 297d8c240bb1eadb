// The map views in the real main window under a private Xvfb, driven with real mouse
// events through xdotool: paints with each button, the "Start" and "Sky" buttons, the
// palette's tooltips, drags by tile kind, both scrollbars and their arrows on a large
// map, and the pixels of the editor view and the preview read back from the window and
// compared with the composition of the same grid.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "tests/gui/harness.h"
#include "views/views.h"

namespace {

const int FIRST_BLOCK = 4;        // entries 4 .. 19: blocks of 1 to 4 cells across and down
const int START_ENTRY = 20;       // the start point 'M', an entry "Start" must look up

// The names after the start point, each a tile of its own, and the tooltips their
// palette buttons show: every '&' taken out, wherever it stands.
const struct {
  const char *name, *tooltip;
} AMPERSAND_NAMES[] = {
    {"&Lead", "Lead"},
    {"Mid&dle", "Middle"},
    {"End&", "End"},
    {"Two && Between", "Two  Between"},
    {"&&&", ""},
};

// Sky, a brick, solid ground and a 2 x 2 tree, then a block of every size up to 4 x 4
// (the block of entry FIRST_BLOCK + 4 * (h - 1) + (w - 1) is w x h), the start point and
// the tiles of AMPERSAND_NAMES.
std::string scenery() {
  std::string text =
      "[Sky]\nShortForm = .\nOver = 4\nDown = 2\nWidth = 0\nHeight = 0\n"
      "[Brick]\nShortForm = x\nOver = 1\nDown = 0\nWidth = 0\nHeight = 0\n"
      "[Ground]\nShortForm = #\nType = SolidGround\nOver = 2\nDown = 0\nWidth = 0\nHeight = 0\n"
      "[Tree]\nShortForm = T\nOver = 10\nDown = 3\nWidth = 1\nHeight = 1\n";
  for (int k = 0; k < 16; k++) {
    char section[160];
    snprintf(section, sizeof section,
             "[Block %d]\nShortForm = %c\nOver = %d\nDown = %d\nWidth = %d\nHeight = %d\n", k,
             'a' + k, 14 + 4 * (k % 4), k / 4, k % 4, k / 4);
    text += section;
  }
  text += "[Start]\nShortForm = M\nOver = 13\nDown = 0\nWidth = 0\nHeight = 0\n";
  const char shortForms[] = "qrstw";
  for (int k = 0; k < 5; k++)
    text += std::string("[") + AMPERSAND_NAMES[k].name + "]\nShortForm = " + shortForms[k] +
            "\nOver = " + std::to_string(20 + k) + "\nDown = 5\nWidth = 0\nHeight = 0\n";
  return text + "[End]\nShortForm = E\n";
}

// A 512 x 171 sheet in which nearby pixels differ, with key-coloured pixels in some blocks.
Pixels pattern_sheet() {
  Pixels p;
  p.width = 512, p.height = 171;
  p.rgb.resize(p.width * p.height * 3);
  for (int y = 0; y < p.height; y++)
    for (int x = 0; x < p.width; x++) {
      unsigned char *q = &p.rgb[(y * p.width + x) * 3];
      bool key = (x + y) % 23 == 0;
      q[0] = key ? 0 : (x * 7) & 255;
      q[1] = key ? 255 : (y * 5) & 255;
      q[2] = key ? 0 : (x + y) & 255;
    }
  return p;
}

// Runs the toolkit until `condition` holds; false once `timeoutMs` have passed.
bool pump_until(const std::function<bool()> &condition, int timeoutMs = DEFAULT_TIMEOUT_MS) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    Fl::wait(0.01);
  }
  return true;
}

// Whether the toolkit has taken every event the X server had for it and drawn what they
// damaged: after the drawing, a round trip finds no event waiting. The server has
// handled xdotool's input before xdotool exits (it syncs on closing its display), so a
// round trip after it brings every event that input caused.
bool all_events_taken() {
  Fl::flush();
  XSync(fl_display, False);
  return XPending(fl_display) == 0 && !Fl::damage();
}

// Lets the toolkit take every event already sent and draw what they damaged.
bool settle() {
  if (pump_until(all_events_taken)) return true;
  fprintf(stderr, "views test: the toolkit's events never ran out\n");
  return false;
}

// Shows `window` and waits until the server has mapped it and the toolkit has drawn it.
bool show_and_draw(Fl_Window &window) {
  window.show();
  return pump_until([&] {
    XWindowAttributes a;
    return window.shown() && XGetWindowAttributes(fl_display, fl_xid(&window), &a) &&
           a.map_state == IsViewable && all_events_taken();
  });
}

class WindowTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(start_xvfb());
    scratch = new TestFolder;
    const std::string &folder = scratch->path;
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(write_text_file(folder, "Scenery.txt", scenery()));
    ASSERT_TRUE(write_pixels_png(pattern_sheet(), folder + "/gfx.png"));
    ASSERT_EQ(chdir(folder.c_str()), 0);
    testing::internal::CaptureStdout();
    load_scenery();
    testing::internal::GetCapturedStdout();
    load_sprite_sheet();
    ASSERT_NE(sprite_sheet_image().pixels, nullptr);
    make_main_window()->end();
    ASSERT_TRUE(show_and_draw(*mainWindow));
    window = fl_xid(mainWindow);
  }
  static void TearDownTestSuite() { delete scratch; }
  // A fresh map of the given size with a varied grid, the controls brought up to it.
  void new_map(int w, int h) {
    ASSERT_TRUE(start_new_level(w, h));
    // Before the toolkit draws the whole map that New asked it to.
    for (int k = 0; k < w * h; k++) levelMap.graphicGrid[k] = k % 353 - 2;
    ASSERT_TRUE(settle());
  }
  // Reads the console printed while `action` runs and the toolkit handles its events.
  std::string console_of(const std::function<void()> &action) {
    testing::internal::CaptureStdout();
    action();
    EXPECT_TRUE(settle());
    return testing::internal::GetCapturedStdout();
  }
  static TestFolder *scratch;   // the working folder, with the catalogue and the sheet
  static unsigned long window;
};
TestFolder *WindowTest::scratch;
unsigned long WindowTest::window;

int entry_at(int x, int y) { return levelMap.entryGrid[y * levelMap.width + x]; }

// Clicks the palette button of `entry` where layout_palette put it.
bool select_in_palette(unsigned long window, int entry) {
  for (const PaletteButton &b : layout_palette(tileCatalogue, tileSelectionGroup->w()))
    if (b.entry == entry) return click(window, b.x + 6, b.y + b.h / 2);
  return false;
}

// Presses the left button at the first point, moves through the others and releases,
// letting the toolkit take each step's events before the next, as a hand's pace does.
bool drag(unsigned long window, const std::vector<std::pair<int, int>> &points) {
  if (!mouse_down(window, points[0].first, points[0].second) || !settle()) return false;
  for (size_t k = 1; k < points.size(); k++)
    if (!move_mouse(window, points[k].first, points[k].second) || !settle()) return false;
  return mouse_up() && settle();
}

// Window coordinates of the centre of map cell (x, y) with the view at its origin.
int cell_x(int x) {
  return editorMap->x() + (x - levelMap.viewColumn) * CELL_PIXELS + CELL_PIXELS / 2;
}
int cell_y(int y) {
  return editorMap->y() + (y - levelMap.viewRow) * CELL_PIXELS + CELL_PIXELS / 2;
}

}  // namespace

// A press with each mouse button paints its entry at the cell under the pointer.
TEST_F(WindowTest, PaintWithEachButton) {
  new_map(40, 30);
  ASSERT_TRUE(select_in_palette(window, 1));
  ASSERT_TRUE(settle());
  ASSERT_EQ(selectedEntry, 1);
  struct Case {
    int button, x, y;
    const char *console;
    int entry;
  } cases[] = {
      {1, 3, 2, "Setting tile 3,2 'x'\n", 1},
      {2, 4, 2, "Setting tile 4,2 '#'\n", 2},
      {3, 5, 2, "Setting 5,2 sky\n", SKY_ENTRY},
  };
  for (const Case &c : cases) {
    std::string console = console_of([&] { ASSERT_TRUE(click(window, cell_x(c.x), cell_y(c.y), c.button)); });
    EXPECT_EQ(console, c.console) << "button " << c.button;
    EXPECT_EQ(entry_at(c.x, c.y), c.entry) << "button " << c.button;
  }
}

// "Start" selects the catalogue's start point, wherever its section stands, so that the
// left button then places the hero's start; "Sky" selects entry 0.
TEST_F(WindowTest, StartAndSkySelectWhatTheLeftButtonPaints) {
  new_map(40, 30);
  ASSERT_EQ(tileCatalogue.entryByChar[static_cast<unsigned char>('M')], START_ENTRY);
  struct Case {
    const char *button;
    Fl_Widget *widget;
    const char *console;
    int entry;
  } cases[] = {
      {"Start", startButton, "Setting tile 3,2 'M'\n", START_ENTRY},
      {"Sky", skyButton, "Setting tile 3,2 '.'\n", 0},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(select_in_palette(window, 1) && settle());
    ASSERT_TRUE(click(window, c.widget->x() + 6, c.widget->y() + c.widget->h() / 2));
    ASSERT_TRUE(settle());
    EXPECT_EQ(selectedEntry, c.entry) << c.button;
    std::string console = console_of([&] { ASSERT_TRUE(click(window, cell_x(3), cell_y(2))); });
    EXPECT_EQ(console, c.console) << c.button;
    EXPECT_EQ(entry_at(3, 2), c.entry) << c.button;
    const TileDef &tile = tileCatalogue.entries[c.entry];
    EXPECT_EQ(levelMap.graphicGrid[2 * levelMap.width + 3], tile.over + tile.down * SHEET_COLUMNS)
        << c.button;
  }
}

// Each tile's palette button has the tile's name as its tooltip, with every '&' taken out.
TEST_F(WindowTest, PaletteTooltipsAreTheNamesWithoutAmpersands) {
  for (const auto &n : AMPERSAND_NAMES) {
    const char *tooltip = nullptr;
    for (int i = 0; i < tileSelectionGroup->children(); i++) {
      Fl_Widget *b = tileSelectionGroup->child(i);
      const int entry = static_cast<int>(reinterpret_cast<long>(b->user_data()));
      if (b != skyButton && b != startButton && strcmp(tileCatalogue.entries[entry].name, n.name) == 0)
        tooltip = b->tooltip();
    }
    ASSERT_NE(tooltip, nullptr) << "no button for " << n.name;
    EXPECT_STREQ(tooltip, n.tooltip) << n.name;
  }
}

// A click on an arrow moves the vertical scrollbar 8 pixels, so that the view moves a
// row every second click, and the horizontal one 16 pixels, a column a click.
TEST_F(WindowTest, ScrollbarArrowsStepByTheirLineSize) {
  new_map(128, 128);
  Fl_Scrollbar *v = verticalScrollbar, *h = horizontalScrollbar;
  struct Click {
    Fl_Scrollbar *bar;
    int x, y;                   // the arrow's middle
    double value;
    int viewColumn, viewRow;
  } clicks[] = {
      {v, v->x() + v->w() / 2, v->y() + v->h() - v->w() / 2, 8, 0, 0},
      {v, v->x() + v->w() / 2, v->y() + v->h() - v->w() / 2, 16, 0, 1},
      {v, v->x() + v->w() / 2, v->y() + v->w() / 2, 8, 0, 0},
      {h, h->x() + h->w() - h->h() / 2, h->y() + h->h() / 2, 16, 1, 0},
      {h, h->x() + h->w() - h->h() / 2, h->y() + h->h() / 2, 32, 2, 0},
      {h, h->x() + h->h() / 2, h->y() + h->h() / 2, 16, 1, 0},
  };
  int k = 0;
  for (const Click &c : clicks) {
    ASSERT_TRUE(click(window, c.x, c.y) && settle());
    EXPECT_EQ(c.bar->value(), c.value) << "click " << k;
    EXPECT_EQ(levelMap.viewColumn, c.viewColumn) << "click " << k;
    EXPECT_EQ(levelMap.viewRow, c.viewRow) << "click " << k;
    k++;
  }
}

// A left drag repaints a 1 x 1 tile at every motion event, a 2 x 2 background tile
// only at the press.
TEST_F(WindowTest, DragByTileKind) {
  new_map(40, 30);
  ASSERT_TRUE(select_in_palette(window, 1));
  ASSERT_TRUE(settle());
  std::string console = console_of([&] {
    ASSERT_TRUE(drag(window, {{cell_x(5), cell_y(5)}, {cell_x(6), cell_y(5)},
                              {cell_x(7), cell_y(5)}, {cell_x(8), cell_y(5)}}));
  });
  EXPECT_EQ(console, "Setting tile 5,5 'x'\nSetting tile 6,5 'x'\nSetting tile 7,5 'x'\n"
                     "Setting tile 8,5 'x'\n");
  for (int x = 5; x <= 8; x++) EXPECT_EQ(entry_at(x, 5), 1) << x;

  ASSERT_TRUE(select_in_palette(window, 3));
  ASSERT_TRUE(settle());
  ASSERT_EQ(selectedEntry, 3);
  console = console_of([&] {
    ASSERT_TRUE(drag(window, {{cell_x(10), cell_y(10)}, {cell_x(12), cell_y(10)},
                              {cell_x(14), cell_y(10)}, {cell_x(16), cell_y(10)}}));
  });
  EXPECT_EQ(console, "Setting tile 10,10 'T'\n");
  EXPECT_EQ(entry_at(11, 11), 3);
  for (int x = 12; x <= 17; x++) EXPECT_EQ(entry_at(x, 10), 0) << x;
}

// A stroke goes on after a wheel step, vertical or horizontal, while its button is held:
// the step moves the view by its scrollbar's line size, and each motion after it paints
// the cell shown under the pointer, as any drag of a 1 x 1 tile does.
TEST_F(WindowTest, AStrokeGoesOnAfterAWheelStep) {
  new_map(128, 128);
  ASSERT_TRUE(select_in_palette(window, 1));
  ASSERT_TRUE(settle());
  struct Case {
    const char *what;
    int wheelButton;            // X's buttons 4 to 7
    int viewColumn, viewRow;    // from 10, 10: the vertical bar steps 8 pixels, the horizontal 16
  } cases[] = {
      {"wheel up", 4, 10, 9},
      {"wheel down", 5, 10, 10},
      {"wheel left", 6, 9, 10},
      {"wheel right", 7, 11, 10},
  };
  for (const Case &c : cases) {
    horizontalScrollbar->value(10 * CELL_PIXELS);
    horizontalScrollbar->do_callback();
    verticalScrollbar->value(10 * CELL_PIXELS);
    verticalScrollbar->do_callback();
    ASSERT_TRUE(settle());
    const int X = editorMap->x(), Y = editorMap->y() + 5 * CELL_PIXELS + CELL_PIXELS / 2;
    ASSERT_TRUE(mouse_down(window, X + 5 * CELL_PIXELS + 8, Y) && settle()) << c.what;
    ASSERT_TRUE(wheel_step(c.wheelButton) && settle()) << c.what;
    EXPECT_EQ(levelMap.viewColumn, c.viewColumn) << c.what;
    EXPECT_EQ(levelMap.viewRow, c.viewRow) << c.what;
    std::string expected;
    for (int column = 6; column <= 8; column++)
      expected += "Setting tile " + std::to_string(c.viewColumn + column) + "," +
                  std::to_string(c.viewRow + 5) + " 'x'\n";
    std::string console = console_of([&] {
      for (int column = 6; column <= 8; column++)
        ASSERT_TRUE(move_mouse(window, X + column * CELL_PIXELS + 8, Y) && settle());
    });
    ASSERT_TRUE(mouse_up() && settle());
    EXPECT_EQ(console, expected) << c.what;
  }
}

// The editor view's and the preview's pixels as the window holds them equal the
// composition of the same grid; beyond the map the view shows its outside colour and
// the preview black.
void expect_views_match_composition(unsigned long window, const char *what) {
  std::vector<unsigned char> view(VIEW_WIDTH * VIEW_HEIGHT * 3);
  compose_view(sprite_sheet_image(), levelMap, view.data());
  Pixels shown =
      read_window_pixels(window, editorMap->x(), editorMap->y(), VIEW_WIDTH, VIEW_HEIGHT);
  ASSERT_EQ(shown.rgb.size(), view.size()) << what;
  for (size_t k = 0; k < view.size(); k += 3)
    ASSERT_TRUE(memcmp(&view[k], &shown.rgb[k], 3) == 0)
        << what << ": editor view pixel " << (k / 3) % VIEW_WIDTH << "," << (k / 3) / VIEW_WIDTH;

  const int pw = previewMap->w(), ph = previewMap->h();
  const int columns = std::min(levelMap.width, pw), rows = std::min(levelMap.height, ph);
  std::vector<unsigned char> cells(columns * rows * 3);
  compose_preview(sprite_sheet_image(), levelMap, columns, rows, cells.data());
  Pixels preview = read_window_pixels(window, previewMap->x(), previewMap->y(), pw, ph);
  for (int y = 0; y < ph; y++)
    for (int x = 0; x < pw; x++) {
      const unsigned char black[3] = {0, 0, 0};
      const unsigned char *expected =
          x < columns && y < rows ? &cells[(y * columns + x) * 3] : black;
      ASSERT_TRUE(memcmp(expected, preview.at(x, y), 3) == 0)
          << what << ": preview pixel " << x << "," << y;
    }
}

TEST_F(WindowTest, ViewPixelsEqualTheComposition) {
  struct Case {
    int w, h;
  } cases[] = {{30, 17}, {20, 10}, {180, 100}, {200, 200}};
  for (const Case &c : cases) {
    new_map(c.w, c.h);
    expect_views_match_composition(window, (std::to_string(c.w) + "x" + std::to_string(c.h)).c_str());
  }
}

// On a 128 x 128 map each scrollbar dragged to its end shows the map's last screen.
TEST_F(WindowTest, ScrollBothScrollbarsToTheEnd) {
  new_map(128, 128);
  const int hx = horizontalScrollbar->x(), hy = horizontalScrollbar->y() + 12;
  ASSERT_TRUE(drag(window, {{hx + 40, hy}, {hx + 300, hy}, {hx + horizontalScrollbar->w() + 30, hy}}));
  ASSERT_TRUE(pump_until([] { return levelMap.viewColumn == 98; })) << levelMap.viewColumn;
  EXPECT_EQ(horizontalScrollbar->value(), 128 * CELL_PIXELS - VIEW_WIDTH);

  const int vx = verticalScrollbar->x() + 12, vy = verticalScrollbar->y();
  ASSERT_TRUE(drag(window, {{vx, vy + 35}, {vx, vy + 150}, {vx, vy + verticalScrollbar->h() + 30}}));
  ASSERT_TRUE(pump_until([] { return levelMap.viewRow == 111; })) << levelMap.viewRow;
  EXPECT_EQ(verticalScrollbar->value(), 128 * CELL_PIXELS - VIEW_HEIGHT);
  ASSERT_TRUE(settle());
  expect_views_match_composition(window, "scrolled to the end");

  // A paint at the view's top-left now lands on the cell shown there.
  std::string console =
      console_of([&] { ASSERT_TRUE(click(window, editorMap->x(), editorMap->y(), 3)); });
  EXPECT_EQ(console, "Setting 98,111 sky\n");
  ASSERT_TRUE(settle());
  expect_views_match_composition(window, "after a paint");
}

// A single cell drawn through the toolkit shows the composed cell: inside the sheet,
// beyond its right edge, and with a negative index.
TEST_F(WindowTest, DrawCellShowsTheComposedCell) {
  static const int GRAPHICS[] = {33, 317, 31, -1};
  struct CellWindow : Fl_Window {
    CellWindow() : Fl_Window(CELL_PIXELS * 4, CELL_PIXELS, "cells") {}
    void draw() override {
      for (int k = 0; k < 4; k++) draw_cell(GRAPHICS[k], CELL_PIXELS * k, 0);
    }
  } cells;
  ASSERT_TRUE(show_and_draw(cells));
  Pixels shown = read_window_pixels(fl_xid(&cells), 0, 0, CELL_PIXELS * 4, CELL_PIXELS);
  ASSERT_EQ(shown.width, CELL_PIXELS * 4);
  for (int k = 0; k < 4; k++) {
    unsigned char cell[CELL_PIXELS * CELL_PIXELS * 3];
    compose_cell(sprite_sheet_image(), GRAPHICS[k], cell, CELL_PIXELS * 3);
    for (int i = 0; i < CELL_PIXELS; i++)
      for (int j = 0; j < CELL_PIXELS; j++)
        ASSERT_TRUE(memcmp(&cell[(i * CELL_PIXELS + j) * 3], shown.at(CELL_PIXELS * k + j, i),
                           3) == 0)
            << "graphic " << GRAPHICS[k] << " pixel " << j << "," << i;
  }
  cells.hide();
}

// Paints the entry the buttons of `state` pick at pointer offset (dx, dy) from the
// view's top-left pixel, as the toolkit delivers a press, and lets the window redraw
// what the paint damaged.
void press_and_flush(int dx, int dy, int state) {
  Fl::e_x = editorMap->x() + dx;
  Fl::e_y = editorMap->y() + dy;
  Fl::e_state = state;
  testing::internal::CaptureStdout();
  editorMap->handle(FL_PUSH);
  testing::internal::GetCapturedStdout();
  Fl::e_state = 0;
  Fl::flush();
  XSync(fl_display, False);
}

// What the window shows of both map views (and everything between them) after the
// damage-only redraws so far equals what a forced whole redraw of the window then shows.
void expect_same_as_whole_redraw(unsigned long window, const std::string &what) {
  const int x = previewMap->x(), y = editorMap->y();
  const int w = editorMap->x() + editorMap->w() - x, h = previewMap->y() + previewMap->h() - y;
  Pixels shown = read_window_pixels(window, x, y, w, h);
  mainWindow->redraw();
  Fl::flush();
  XSync(fl_display, False);
  Pixels whole = read_window_pixels(window, x, y, w, h);
  ASSERT_EQ(shown.rgb.size(), whole.rgb.size()) << what;
  for (int py = 0; py < h; py++)
    for (int px = 0; px < w; px++)
      ASSERT_TRUE(memcmp(shown.at(px, py), whole.at(px, py), 3) == 0)
          << what << ": window pixel " << x + px << "," << y + py;
}

// After every paint, undo and redo the window shows what a whole redraw shows: blocks
// of every size from 1 x 1 to 4 x 4, reaching past the view's four edges, past the
// map's right and bottom edges and past the preview's, with the view scrolled; strokes
// long and short undone and redone.
TEST_F(WindowTest, PaintUndoAndRedoShowWhatAWholeRedrawShows) {
  struct Map {
    int w, h, viewColumn, viewRow;
  } maps[] = {
      {35, 20, 8, 5},          // the view shows the map's right and bottom edges
      {200, 200, 160, 180},    // the preview's right and bottom edges are within reach
  };
  // Pointer offsets from the view's top-left pixel: inside, at each edge and beyond it.
  const struct {
    int dx, dy;
  } spots[] = {{5 * 16 + 3, 4 * 16 + 9}, {-20, -20}, {29 * 16 + 15, 16 * 16}, {-1, 16 * 16 + 5},
               {28 * 16, -17},       {27 * 16, 15 * 16},  {26 * 16 + 8, 14 * 16 + 8}};
  for (const Map &m : maps) {
    new_map(m.w, m.h);
    horizontalScrollbar->value(m.viewColumn * CELL_PIXELS);
    horizontalScrollbar->do_callback();
    verticalScrollbar->value(m.viewRow * CELL_PIXELS);
    verticalScrollbar->do_callback();
    ASSERT_TRUE(settle());
    ASSERT_EQ(levelMap.viewColumn, m.viewColumn);
    ASSERT_EQ(levelMap.viewRow, m.viewRow);
    const std::string map = std::to_string(m.w) + "x" + std::to_string(m.h) + ", ";
    for (int k = 0; k < 16; k++) {
      selectedEntry = FIRST_BLOCK + k;
      const std::string block = map + std::to_string(k % 4 + 1) + "x" + std::to_string(k / 4 + 1);
      for (const auto &spot : spots) {
        press_and_flush(spot.dx, spot.dy, FL_BUTTON1);
        expect_same_as_whole_redraw(window, block + " painted at " + std::to_string(spot.dx) +
                                                "," + std::to_string(spot.dy));
      }
      // One undo takes back the group of this size's paints, one redo brings it back.
      undo_edits();
      Fl::flush();
      expect_same_as_whole_redraw(window, block + " undone");
      redo_edits();
      Fl::flush();
      expect_same_as_whole_redraw(window, block + " redone");
    }
    // A long sky stroke across the view and a short one of ground, undone and redone.
    for (int j = 0; j < 40; j++) press_and_flush(j * 12, j * 7, FL_BUTTON3);
    for (int j = 0; j < 3; j++) press_and_flush(100 + j * 16, 40, FL_BUTTON2);
    expect_same_as_whole_redraw(window, map + "strokes painted");
    for (const char *step : {"undo", "undo", "redo", "redo", "undo"}) {
      if (step[0] == 'u')
        undo_edits();
      else
        redo_edits();
      Fl::flush();
      expect_same_as_whole_redraw(window, map + "stroke " + step);
    }
    expect_views_match_composition(window, (map + "after the strokes").c_str());
  }
}

// The row of the test run names its server: with TARNBY_XVFB_WITHOUT=DOUBLE-BUFFER it
// lacks the double-buffer extension; Xvfb otherwise has it.
TEST_F(WindowTest, RunsOnTheServerItsRowNames) {
  const char *without = getenv("TARNBY_XVFB_WITHOUT");
  const bool expected = !without || strcmp(without, "DOUBLE-BUFFER") != 0;
  int opcode, event, error;
  EXPECT_EQ(XQueryExtension(fl_display, "DOUBLE-BUFFER", &opcode, &event, &error) != 0, expected);
}

// A flush after a paint copies the painted view cell and preview pixel from the back
// buffer to the screen and nothing between them: a mark drawn straight onto the screen
// inside their bounding box, outside both, stays until the window is redrawn whole.
TEST_F(WindowTest, AFlushCopiesOnlyTheDamagedRectangles) {
  new_map(40, 30);
  selectedEntry = 1;
  const int markX = previewMap->x() + previewMap->w() + 3, markY = editorMap->y() + 5 * 16 + 7;
  auto marked = [&] {
    Pixels p = read_window_pixels(window, markX, markY, 1, 1);
    return p.rgb.size() == 3 && p.rgb[0] == 255 && p.rgb[1] == 0 && p.rgb[2] == 0;
  };
  mainWindow->make_current();
  fl_color(255, 0, 0);
  fl_rectf(markX, markY, 2, 2);
  XSync(fl_display, False);
  ASSERT_TRUE(marked());
  // Map cell (1, 5): its view cell lies right of the mark, its preview pixel left of it.
  press_and_flush(16 + 8, 5 * 16 + 8, FL_BUTTON1);
  ASSERT_EQ(entry_at(1, 5), 1);
  EXPECT_TRUE(marked()) << "the copy reached beyond the damaged rectangles";
  expect_views_match_composition(window, "after the paint");
  mainWindow->redraw();
  ASSERT_TRUE(settle());
  EXPECT_FALSE(marked()) << "a whole redraw leaves the mark";
}

// Whatever else redraws the views shows what a whole redraw shows too: scrolling, a
// window over the views that closes again (a dialog's exposes), with a paint while it
// stood there, and New.
TEST_F(WindowTest, ScrollsExposesAndNewShowWhatAWholeRedrawShows) {
  new_map(200, 200);
  for (int k = 0; k < 5; k++) press_and_flush(40 + k * 50, 30 + k * 40, FL_BUTTON2);
  horizontalScrollbar->value(37 * CELL_PIXELS);
  horizontalScrollbar->do_callback();
  ASSERT_TRUE(settle());
  expect_same_as_whole_redraw(window, "scrolled across");
  verticalScrollbar->value(21 * CELL_PIXELS);
  verticalScrollbar->do_callback();
  ASSERT_TRUE(settle());
  expect_same_as_whole_redraw(window, "scrolled down");

  Fl_Window cover(mainWindow->x_root() + 120, mainWindow->y_root() + 300, 240, 160, "cover");
  cover.end();
  ASSERT_TRUE(show_and_draw(cover));
  press_and_flush(60, 90, FL_BUTTON3);
  cover.hide();
  ASSERT_TRUE(settle());
  expect_same_as_whole_redraw(window, "a window over the views closed");

  new_map(50, 40);
  expect_same_as_whole_redraw(window, "New");
}
