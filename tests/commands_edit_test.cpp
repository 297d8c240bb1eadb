// A level made from nothing with the real editor: New through its prompts, painting
// with all three buttons and a drag, undo and redo by menu and by key, Save As through
// the file chooser, reopening what was saved, when New asks about unsaved changes, and
// the preview of a map with no cells.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/x.H>

#include "app/app.h"
#include "tests/commands_flow.h"
#include "views/views.h"

// The controls that show the map's size and view: the counters with their labels, the
// vertical and the horizontal scrollbar.
struct Rect {
  int x, y, w, h;
};
const Rect CONTROLS[] = {{10, 230, 170, 45}, {690, 235, 25, 285}, {195, 525, 490, 25}};

// Those controls as the toolkit draws them in a main window of this process whose
// counters and scrollbars are set by hand to show a 64 x 40 map from its top-left corner.
static std::vector<Pixels> reference_controls() {
  Fl_Double_Window *window = make_main_window();
  window->end();
  widthCounter->value(64);
  heightCounter->value(40);
  horizontalScrollbar->value(0, 480, 0, 64 * 16);
  verticalScrollbar->value(0, 272, 0, 40 * 16);
  window->show();
  unsigned long id = fl_xid(window);
  // This process draws the window only while it handles events: pump them until the
  // controls have been drawn and stay the same between two reads.
  std::vector<Pixels> p, last;
  wait_until([&] {
    Fl::check();
    last = p;
    p.clear();
    for (const Rect &r : CONTROLS) p.push_back(read_window_pixels(id, r.x, r.y, r.w, r.h));
    bool drawn = true;
    for (size_t i = 0; i < p.size(); i++)
      drawn = drawn && !p[i].rgb.empty() && p[i].rgb[0] != 0 && i < last.size() &&
              p[i].rgb == last[i].rgb;
    return drawn;
  });
  window->hide();
  Fl::flush();
  wait_for_window_gone(id);
  return p;
}

static bool controls_match(unsigned long window, const std::vector<Pixels> &expected) {
  for (size_t i = 0; i < expected.size(); i++) {
    const Rect &r = CONTROLS[i];
    if (read_window_pixels(window, r.x, r.y, r.w, r.h).rgb != expected[i].rgb) return false;
  }
  return true;
}

static std::string painted(int x, int y, char c) {
  return "Setting tile " + std::to_string(x) + "," + std::to_string(y) + " '" + c + "'\n";
}

TEST(CommandsEdit, MakePaintUndoSaveReopen) {
  ASSERT_TRUE(start_xvfb());
  std::vector<Pixels> expectedControls = reference_controls();
  ASSERT_EQ(expectedControls.size(), 3u);

  EditorRun run;
  ASSERT_TRUE(start_flow_editor(run));
  std::string console = "Loading in engine settings....\n";

  // New with nothing painted asks no question; the controls then show the 64 x 40 map.
  ASSERT_TRUE(new_map(run, "64", "40", false));
  EXPECT_TRUE(wait_until([&] { return controls_match(run.window, expectedControls); }))
      << "the counters and scrollbars do not show a 64 x 40 map";

  // Coin with the left button, a coin drag, ground with the middle, sky with the right.
  ASSERT_TRUE(select_entry(run, COIN_ENTRY));
  ASSERT_TRUE(paint_cell(run, 1, 1, 1, painted(1, 1, 'o')));
  size_t from = run.output.size();
  ASSERT_TRUE(mouse_down(run.window, cell_x(2), cell_y(5)));
  ASSERT_TRUE(wait_for_output(run, painted(2, 5, 'o'), from));
  for (int column = 3; column <= 6; column++) {
    ASSERT_TRUE(move_mouse(run.window, cell_x(column), cell_y(5)));
    ASSERT_TRUE(wait_for_output(run, painted(column, 5, 'o'), from));
  }
  ASSERT_TRUE(mouse_up());
  ASSERT_TRUE(paint_cell(run, 8, 2, 2, painted(8, 2, '#')));
  ASSERT_TRUE(paint_cell(run, 1, 1, 3, "Setting 1,1 sky\n"));
  console += painted(1, 1, 'o');
  for (int column = 2; column <= 6; column++) console += painted(column, 5, 'o');
  console += painted(8, 2, '#') + "Setting 1,1 sky\n";

  // One undo by menu (the sky), one by key (the ground); the coins stay, one group.
  ASSERT_TRUE(choose_menu_item(run, EDIT_MENU_X, 0));
  ASSERT_TRUE(press_keys(run.window, "ctrl+z"));
  ASSERT_TRUE(choose_menu_item(run, FILE_MENU_X, 3));
  ASSERT_TRUE(answer_chooser(run, "Save As Level", "level.txt"));
  const std::string path = run.folder + "/level.txt";
  std::vector<PaintedCell> coins = {{1, 1, 'o'}, {2, 5, 'o'}, {3, 5, 'o'},
                                    {4, 5, 'o'}, {5, 5, 'o'}, {6, 5, 'o'}};
  ASSERT_TRUE(wait_for_file(path, map_text(64, 40, coins)));

  // Redo by key (the ground) and by menu (the sky); Save writes to the chosen file.
  ASSERT_TRUE(press_keys(run.window, "ctrl+y"));
  ASSERT_TRUE(choose_menu_item(run, EDIT_MENU_X, 1));
  ASSERT_TRUE(press_keys(run.window, "ctrl+s"));
  std::vector<PaintedCell> all = coins;
  all.push_back({8, 2, '#'});
  all.push_back({1, 1, '.'});
  ASSERT_TRUE(wait_for_file(path, map_text(64, 40, all)));

  // Saved: New asks nothing. An undo past the save makes the level modified again.
  EXPECT_FALSE(new_asks_first(run));
  ASSERT_TRUE(press_keys(run.window, "ctrl+z"));
  EXPECT_TRUE(new_asks_first(run));

  // Modified, Open asks first: Escape keeps editing and opens no chooser, so the
  // next dialog is New's question; "Don't Save" lets the changes go.
  ASSERT_TRUE(choose_menu_item(run, FILE_MENU_X, 1));
  unsigned long question = next_dialog(run);
  ASSERT_TRUE(question != 0 && is_question(question) && press_keys(question, "Escape") &&
              wait_for_window_gone(question));
  EXPECT_TRUE(new_asks_first(run)) << "Open went on after Escape";
  ASSERT_TRUE(choose_menu_item(run, FILE_MENU_X, 1) && let_changes_go(run));

  // Reopened, the level is the saved file's top-left 30 x 17 corner, unmodified, with
  // no history: Undo changes nothing and Save, once told to cut, writes that corner back.
  from = run.output.size();
  ASSERT_TRUE(answer_chooser(run, "Open Level File", "level.txt", "level.txt"));
  ASSERT_TRUE(wait_for_output(run, "Loaded map\n", from));
  std::string opened = "Locating map '" + path + "'\nLoading map...\n";
  const std::string names[] = {"Sky", "Start", "Ground", "Coin"};
  const std::string saved = map_text(64, 40, all);
  for (int row = 0; row < 17; row++)
    for (int column = 0; column < 30; column++) {
      char c = saved[row * 65 + column];
      int entry = c == '.' ? 0 : c == '#' ? 2 : 3;
      opened += std::string("matched tile '") + c + "'to id " + std::to_string(entry) + " (" +
                names[entry] + ")\n";
    }
  console += opened + "Loaded map\n";
  // The file is larger than the map: an alert says so, and Save asks before it cuts.
  ASSERT_TRUE(close_alert(run));
  EXPECT_FALSE(new_asks_first(run));
  ASSERT_TRUE(press_keys(run.window, "ctrl+z ctrl+s"));
  const ShownDialog cut = question_showing(
      "'" + path + "' holds 64 columns and 40 rows; the map holds 30 x 17.\n"
      "Saving cuts the rest of the file off.",
      "Cancel", "Save As...", "Cut and save");
  question = next_dialog(run);
  ASSERT_TRUE(question != 0 && dialog_shows(question, cut.pixels));
  ASSERT_TRUE(click_answer(question, cut, "Cut and save"));
  std::string corner;
  for (int row = 0; row < 17; row++) corner += saved.substr(row * 65, 30) + "\n";
  ASSERT_TRUE(wait_for_file(path, corner));

  ASSERT_TRUE(close_window(run.window));
  EXPECT_EQ(wait_for_exit(run), 0);
  EXPECT_EQ(run.output, console);
}

// Whether every pixel is black.
static bool all_black(const Pixels &p) {
  for (unsigned char c : p.rgb)
    if (c != 0) return false;
  return !p.rgb.empty();
}

// New of a map with no cells shows a black preview, as beyond the edge of a smaller map,
// and not the picture of the map before it.
TEST(CommandsEdit, ThePreviewOfAMapWithNoCellsIsBlack) {
  EditorRun run;
  const std::string folder = scratch_folder(run);
  ASSERT_TRUE(copy_demo_file(folder, "gfx.png"));  // the preview draws only with a sheet
  ASSERT_TRUE(start_flow_editor(run, folder));
  const struct {
    const char *width, *height;
  } sizes[] = {{"0", "17"}, {"30", "0"}, {"0", "0"}};
  Pixels shown;
  for (const auto &size : sizes) {
    SCOPED_TRACE(std::string(size.width) + " x " + size.height);
    ASSERT_TRUE(new_map(run, "30", "17", false));
    shown = read_steady_pixels(run.window, 5, 330, 180, 190, shown);
    ASSERT_FALSE(all_black(shown)) << "the 30 x 17 map shows nothing to replace";
    ASSERT_TRUE(new_map(run, size.width, size.height, false));
    shown = read_steady_pixels(run.window, 5, 330, 180, 190, shown);
    EXPECT_TRUE(all_black(shown));
  }
  ASSERT_TRUE(close_window(run.window));
  EXPECT_EQ(wait_for_exit(run), 0);
}
