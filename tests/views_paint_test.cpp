// Painting in the editor view, in-process and without a display: each event with the
// buttons held and the selected entry's type and size either paints (its console line,
// one record, the grids, a redraw of the views that show the cell) or leaves
// everything alone.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <string>

#include "views/views.h"

namespace {

// Entry 0 is 2 x 2 so that a sky paint's block shows; entries 1 to 4 cover the drag rules.
void set_entry(int i, char shortForm, int type, int over, int down, int w, int h) {
  TileDef &t = tileCatalogue.entries[i];
  t = TileDef{};
  t.shortForm = shortForm;
  t.type = type;
  t.over = over, t.down = down, t.width = w, t.height = h;
}

class PaintTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    set_entry(0, '.', BackGround, 4, 2, 2, 2);
    set_entry(1, 'x', BackGround, 1, 0, 1, 1);
    set_entry(2, '#', SolidGround, 2, 0, 1, 1);
    set_entry(3, 'T', BackGround, 10, 3, 2, 2);
    set_entry(4, 'G', SolidGround, 5, 1, 2, 2);
    tileCatalogue.lastEntry = 5;
    window = new Fl_Window(720, 553);
    make_editor_view();
    make_preview_map();
    window->end();
    damage_views_on_map_changes();   // as the main window's builder wires it
  }
  void SetUp() override {
    ASSERT_TRUE(create_level(40, 30));
    clear_history();
    editorMap->clear_damage();
    previewMap->clear_damage();
  }
  static Fl_Window *window;
};
Fl_Window *PaintTest::window;

struct PaintCase {
  const char *description;
  int event, state, selected;
  int dx, dy;                   // pointer offset from the view's top-left pixel
  int viewColumn, viewRow;
  const char *console;          // empty: the event does not paint
  int x, y, entry;              // the map cell painted and the entry it then holds
  bool viewDamaged;             // the editor view shows the cell, so it must redraw it
};

const int LEFT = FL_BUTTON1, MIDDLE = FL_BUTTON2, RIGHT = FL_BUTTON3;

const PaintCase paintCases[] = {
    // Presses always paint; the buttons held pick the entry.
    {"left press at the top-left pixel", FL_PUSH, LEFT, 1, 0, 0, 0, 0,
     "Setting tile 0,0 'x'\n", 0, 0, 1, true},
    {"left press with the view at (10, 5)", FL_PUSH, LEFT, 1, 0, 0, 10, 5,
     "Setting tile 10,5 'x'\n", 10, 5, 1, true},
    {"press at offset (479, 271) is view cell (29, 16)", FL_PUSH, LEFT, 1, 479, 271, 0, 0,
     "Setting tile 29,16 'x'\n", 29, 16, 1, true},
    {"right press paints sky whatever is selected", FL_PUSH, RIGHT, 3, 48, 64, 0, 0,
     "Setting 3,4 sky\n", 3, 4, SKY_ENTRY, true},
    {"middle press paints entry 2", FL_PUSH, MIDDLE, 3, 16, 0, 0, 0,
     "Setting tile 1,0 '#'\n", 1, 0, 2, true},
    {"middle and right together paint sky", FL_PUSH, MIDDLE | RIGHT, 1, 0, 16, 0, 0,
     "Setting 0,1 sky\n", 0, 1, SKY_ENTRY, true},
    {"left press of a 2 x 2 background tile", FL_PUSH, LEFT, 3, 32, 32, 0, 0,
     "Setting tile 2,2 'T'\n", 2, 2, 3, true},
    // Drags paint only solid ground, single cells, or with middle or right held.
    {"left drag of a 2 x 2 background tile", FL_DRAG, LEFT, 3, 32, 32, 0, 0, "", 2, 2, 0, false},
    {"left drag of a 2 x 2 solid-ground tile", FL_DRAG, LEFT, 4, 32, 32, 0, 0,
     "Setting tile 2,2 'G'\n", 2, 2, 4, true},
    {"left drag of a 1 x 1 tile", FL_DRAG, LEFT, 1, 80, 16, 0, 0,
     "Setting tile 5,1 'x'\n", 5, 1, 1, true},
    {"middle drag with a 2 x 2 background tile selected", FL_DRAG, MIDDLE, 3, 0, 0, 0, 0,
     "Setting tile 0,0 '#'\n", 0, 0, 2, true},
    {"right drag with a 2 x 2 background tile selected", FL_DRAG, RIGHT, 3, 0, 0, 0, 0,
     "Setting 0,0 sky\n", 0, 0, SKY_ENTRY, true},
    {"drag right of the view paints beyond the visible columns", FL_DRAG, LEFT, 1, 500, 0, 0,
     0, "Setting tile 31,0 'x'\n", 31, 0, 1, false},
    {"drag 15 pixels left of the view is still view column 0", FL_DRAG, LEFT, 1, -15, 0, 4, 0,
     "Setting tile 4,0 'x'\n", 4, 0, 1, true},
    {"drag 16 pixels left of the view is view column -1", FL_DRAG, LEFT, 1, -16, 0, 4, 0,
     "Setting tile 3,0 'x'\n", 3, 0, 1, false},
    // Every other event is left alone.
    {"release", FL_RELEASE, LEFT, 1, 0, 0, 0, 0, "", 0, 0, 0, false},
    {"move", FL_MOVE, 0, 1, 0, 0, 0, 0, "", 0, 0, 0, false},
    {"key", FL_KEYDOWN, 0, 1, 0, 0, 0, 0, "", 0, 0, 0, false},
    {"wheel", FL_MOUSEWHEEL, 0, 1, 0, 0, 0, 0, "", 0, 0, 0, false},
    {"enter", FL_ENTER, LEFT, 1, 0, 0, 0, 0, "", 0, 0, 0, false},
};

}  // namespace

TEST_F(PaintTest, EventsButtonsAndSelection) {
  for (const PaintCase &c : paintCases) {
    SetUp();
    selectedEntry = c.selected;
    levelMap.viewColumn = c.viewColumn;
    levelMap.viewRow = c.viewRow;
    Fl::e_x = editorMap->x() + c.dx;
    Fl::e_y = editorMap->y() + c.dy;
    Fl::e_state = c.state;
    testing::internal::CaptureStdout();
    int used = editorMap->handle(c.event);
    std::string console = testing::internal::GetCapturedStdout();
    const bool paints = *c.console != '\0';
    EXPECT_EQ(used, paints ? 1 : 0) << c.description;
    EXPECT_EQ(console, c.console) << c.description;
    EXPECT_EQ(undoStack.size(), paints ? 1u : 0u) << c.description;
    EXPECT_EQ(changeCount != 0, paints) << c.description;
    EXPECT_EQ(levelMap.entryGrid[c.y * levelMap.width + c.x], c.entry) << c.description;
    EXPECT_EQ(editorMap->damage() != 0, c.viewDamaged) << c.description;
    EXPECT_EQ(previewMap->damage() != 0, paints) << c.description;
  }
}

// A sky paint records the block place_tile writes (entry 0's 2 x 2), so one undo
// brings all of it back.
TEST_F(PaintTest, OneUndoRestoresAWholeSkyBlock) {
  place_tile(6, 6, 3);
  clear_history();
  const int before[] = {106, 107, 138, 139};
  Fl::e_x = editorMap->x() + 6 * 16;
  Fl::e_y = editorMap->y() + 6 * 16;
  Fl::e_state = RIGHT;
  testing::internal::CaptureStdout();
  ASSERT_EQ(editorMap->handle(FL_PUSH), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Setting 6,6 sky\n");
  const int cells[] = {6 * 40 + 6, 6 * 40 + 7, 7 * 40 + 6, 7 * 40 + 7};
  const int sky[] = {68, 69, 100, 101};
  for (int k = 0; k < 4; k++) EXPECT_EQ(levelMap.graphicGrid[cells[k]], sky[k]) << k;
  editorMap->clear_damage();
  previewMap->clear_damage();
  undo_edits();
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(levelMap.graphicGrid[cells[k]], before[k]) << k;
    EXPECT_EQ(levelMap.entryGrid[cells[k]], 3) << k;
  }
  // The history asks both views to redraw.
  EXPECT_NE(editorMap->damage(), 0);
  EXPECT_NE(previewMap->damage(), 0);
}

// On a 0 x 0 map every cell is outside it: the line, the record and the count
// still happen, no cell changes.
TEST_F(PaintTest, PaintOnAnEmptyMap) {
  ASSERT_TRUE(create_level(0, 0));
  clear_history();
  selectedEntry = 1;
  Fl::e_x = editorMap->x();
  Fl::e_y = editorMap->y();
  Fl::e_state = LEFT;
  testing::internal::CaptureStdout();
  EXPECT_EQ(editorMap->handle(FL_PUSH), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Setting tile 0,0 'x'\n");
  EXPECT_EQ(undoStack.size(), 1u);
  EXPECT_NE(changeCount, 0);
}
