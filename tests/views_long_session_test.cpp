// A long session in the real main window under Xvfb: 20,000 paint events with undo,
// redo, scrolling and palette changes mixed in, on a 1024 x 1024 map, handed to the
// editor view in-process. The grids after it must equal what a model of the history
// (kept here, as before-and-after cell changes) predicts. Run under the sanitizer
// build by the test command, where any stray read or write ends the test.
#include <FL/Fl.H>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "app/app.h"
#include "catalogue/catalogue.h"
#include "level/level.h"
#include "tests/gui/harness.h"
#include "views/views.h"

namespace {

const int SIZE = 1024;

struct CellChange {
  int cell;
  int graphicBefore, entryBefore, graphicAfter, entryAfter;
};

struct ModelRecord {
  int entry;
  std::vector<CellChange> changes;
};

// What the editor should hold: grids, view origin, history and change count.
struct Model {
  std::vector<int> graphics = std::vector<int>(SIZE * SIZE, 0);
  std::vector<int> entries = std::vector<int>(SIZE * SIZE, 0);
  int viewColumn = 0, viewRow = 0;
  std::vector<ModelRecord> undo, redo;
  int changes = 0;
  std::string console;          // the lines the paints print

  // A paint of `entry` (SKY_ENTRY included) with the block's top-left at (x, y).
  void paint(int x, int y, int entry) {
    const TileDef &tile = tileCatalogue.entries[entry < 0 ? 0 : entry];
    ModelRecord record{entry, {}};
    for (int i = 0; i < tile.height; i++)
      for (int j = 0; j < tile.width; j++) {
        int cx = x + j, cy = y + i;
        if (cx < 0 || cy < 0 || cx >= SIZE || cy >= SIZE) continue;
        int cell = cy * SIZE + cx;
        int graphic = (tile.over + j) + (tile.down + i) * SHEET_COLUMNS;
        record.changes.push_back({cell, graphics[cell], entries[cell], graphic, entry});
        graphics[cell] = graphic;
        entries[cell] = entry;
      }
    undo.push_back(record);
    redo.clear();
    changes++;
    char line[64];
    if (entry < 0)
      snprintf(line, sizeof line, "Setting %d,%d sky\n", x, y);
    else
      snprintf(line, sizeof line, "Setting tile %d,%d '%c'\n", x, y, tile.shortForm);
    console += line;
  }

  // One undo (or redo) step: every record at the top that painted the top's entry.
  void step(std::vector<ModelRecord> &from, std::vector<ModelRecord> &to, bool undoing) {
    if (from.empty()) return;
    int key = from.back().entry;
    changes += undoing ? -1 : 1;
    while (!from.empty() && from.back().entry == key) {
      const ModelRecord &record = from.back();
      if (undoing) {
        for (auto c = record.changes.rbegin(); c != record.changes.rend(); ++c) {
          graphics[c->cell] = c->graphicBefore;
          entries[c->cell] = c->entryBefore;
        }
      } else {
        for (const CellChange &c : record.changes) {
          graphics[c.cell] = c.graphicAfter;
          entries[c.cell] = c.entryAfter;
        }
      }
      to.push_back(record);
      from.pop_back();
    }
  }
};

bool grids_equal(const Model &model) {
  return std::equal(model.graphics.begin(), model.graphics.end(), levelMap.graphicGrid) &&
         std::equal(model.entries.begin(), model.entries.end(), levelMap.entryGrid);
}

class LongSession : public testing::Test {
protected:
  TestFolder scratch;
  const std::string &folder = scratch.path;
  char previous[4096] = "";
  int testOutput = -1;          // the test's own standard output, while the editor's is a file

  void SetUp() override {
    ASSERT_TRUE(start_xvfb());
    ASSERT_TRUE(copy_demo_file(folder, "Scenery.txt"));
    ASSERT_TRUE(copy_demo_file(folder, "gfx.png"));
    ASSERT_TRUE(getcwd(previous, sizeof previous));
    ASSERT_EQ(chdir(folder.c_str()), 0);
    // The editor's console lines go to a file, counted at the end.
    fflush(stdout);
    testOutput = dup(1);
    int console = open("console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(console, 0);
    dup2(console, 1);
    close(console);
    load_scenery();
    load_sprite_sheet();
    ASSERT_GT(tileCatalogue.lastEntry, 2);
    Fl_Double_Window *window = make_main_window();
    window->end();
    window->show();
    ASSERT_TRUE(wait_until([&] { Fl::check(); return window->visible() != 0; }));
  }
  void restore_output() {
    fflush(stdout);
    if (testOutput >= 0) dup2(testOutput, 1);
  }
  void TearDown() override {
    restore_output();
    if (previous[0] && chdir(previous) != 0) ADD_FAILURE() << "chdir back";
  }
};

TEST_F(LongSession, TwentyThousandPaintsMatchTheModel) {
  ASSERT_TRUE(start_new_level(SIZE, SIZE));
  Model model;
  std::mt19937 random(20000);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const int states[] = {FL_BUTTON1, FL_BUTTON1, FL_BUTTON1, FL_BUTTON2, FL_BUTTON3,
                        FL_BUTTON1 | FL_BUTTON3};
  const int X = editorMap->x(), Y = editorMap->y();
  int paintEvents = 0;
  for (int event = 0; paintEvents < 20000; event++) {
    int action = pick(100);
    if (action < 8) {
      undo_command(nullptr, nullptr);
      model.step(model.undo, model.redo, true);
    } else if (action < 14) {
      redo_command(nullptr, nullptr);
      model.step(model.redo, model.undo, false);
    } else if (action < 17) {
      Fl_Scrollbar *bar = pick(2) ? horizontalScrollbar : verticalScrollbar;
      int position = pick(static_cast<int>(bar->maximum()) + 1);
      bar->value(position);
      bar->do_callback();
      (bar == horizontalScrollbar ? model.viewColumn : model.viewRow) = position / 16;
    } else if (action < 20) {
      selectedEntry = pick(tileCatalogue.lastEntry);
    } else {
      // A press or a drag anywhere in the view, or up to 40 pixels beyond its edges.
      int type = pick(3) ? FL_DRAG : FL_PUSH, state = states[pick(6)];
      Fl::e_x = X - 40 + pick(VIEW_WIDTH + 80);
      Fl::e_y = Y - 40 + pick(VIEW_HEIGHT + 80);
      Fl::e_state = state;
      // Which events paint, and what, is the editor view's own rule (its cases are the
      // paint tests'); the history and the grids are what this session checks.
      const bool painted = type == FL_PUSH || drag_paints(state);
      ASSERT_EQ(editorMap->handle(type), painted ? 1 : 0) << "event " << event;
      if (painted)
        model.paint(model.viewColumn + (Fl::e_x - X) / 16, model.viewRow + (Fl::e_y - Y) / 16,
                    entry_for_buttons(state));
      paintEvents++;
    }
    if (event % 100 == 0) Fl::check();  // the redraws, views and preview, as they come
  }
  Fl::check();
  EXPECT_EQ(levelMap.viewColumn, model.viewColumn);
  EXPECT_EQ(levelMap.viewRow, model.viewRow);
  EXPECT_EQ(changeCount, model.changes);
  EXPECT_TRUE(grids_equal(model)) << "after the session";

  // Undo everything, then redo everything: the empty map, then the session's map again.
  while (!model.undo.empty()) {
    undo_command(nullptr, nullptr);
    model.step(model.undo, model.redo, true);
  }
  EXPECT_TRUE(grids_equal(model) && model.graphics == std::vector<int>(SIZE * SIZE, 0))
      << "after undoing all";
  while (!model.redo.empty()) {
    redo_command(nullptr, nullptr);
    model.step(model.redo, model.undo, false);
  }
  Fl::check();
  EXPECT_TRUE(grids_equal(model)) << "after redoing all";
  EXPECT_EQ(changeCount, model.changes);

  restore_output();
  EXPECT_EQ(read_file("console.txt"), "Loading in engine settings....\n" + model.console);
}

}  // namespace
