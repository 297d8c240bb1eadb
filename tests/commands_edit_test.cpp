// A level made from nothing with the real editor, a behaviour a test: New through its
// prompts, painting with all three buttons and a drag, undo and redo by menu and by key,
// Save As through the file chooser, when New and Open ask about unsaved changes, a
// reopened level without history, the preview of a map with no cells; and one short
// story from New to the saved level opened again.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/x.H>
#include <unistd.h>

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

const std::string STARTED = "Loading in engine settings....\n";

// The whole console of an Open of `path`, whose text is `text`: a line for each cell of
// its top-left 30 x 17 corner.
static std::string open_console(const std::string &path, const std::string &text) {
  const std::string names[] = {"Sky", "Start", "Ground", "Coin"};
  const size_t lineLength = text.find('\n') + 1;
  std::string lines = "Locating map '" + path + "'\nLoading map...\n";
  for (int row = 0; row < SCREEN_ROWS; row++)
    for (int column = 0; column < SCREEN_COLUMNS; column++) {
      char c = text[row * lineLength + column];
      int entry = c == '.' ? 0 : c == '#' ? 2 : 3;
      lines += std::string("matched tile '") + c + "'to id " + std::to_string(entry) + " (" +
               names[entry] + ")\n";
    }
  return lines + "Loaded map\n";
}

// Save As through the File menu and its chooser, as `name` in the editor's folder.
static bool save_as(EditorRun &run, const std::string &name) {
  return choose_menu_item(run, FILE_MENU_X, 3) && answer_chooser(run, "Save As Level", name);
}

// Closes the main window, answering "Don't Save" to the question that must come when
// the level is `unsaved`; true when the editor then ends with 0.
static bool close_editor(EditorRun &run, bool unsaved) {
  return close_window(run.window) && (!unsaved || let_changes_go(run)) && wait_for_exit(run) == 0;
}

// New with nothing painted asks no question; the counters and scrollbars then show the
// new map's size.
TEST(CommandsEdit, NewShowsItsSizeInTheCountersAndScrollbars) {
  ASSERT_TRUE(start_xvfb());
  std::vector<Pixels> expectedControls = reference_controls();
  ASSERT_EQ(expectedControls.size(), 3u);
  EditorRun run;
  ASSERT_TRUE(start_flow_editor(run));
  ASSERT_TRUE(new_map(run, "64", "40", false));
  EXPECT_TRUE(wait_until([&] { return controls_match(run.window, expectedControls); }))
      << "the counters and scrollbars do not show a 64 x 40 map";
  EXPECT_TRUE(close_editor(run, false));
}

// The left button paints the selected entry, a click and each cell a drag crosses; the
// middle button ground, the right button sky; each says so on the console.
TEST(CommandsEdit, EachMouseButtonPaintsItsEntry) {
  EditorRun run;
  ASSERT_TRUE(start_flow_editor(run) && new_map(run, "64", "40", false));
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
  ASSERT_TRUE(save_as(run, "level.txt"));
  EXPECT_TRUE(wait_for_file(run.folder + "/level.txt",
                            map_text(64, 40, {{2, 5, 'o'}, {3, 5, 'o'}, {4, 5, 'o'},
                                              {5, 5, 'o'}, {6, 5, 'o'}, {8, 2, '#'}})));
  EXPECT_TRUE(close_editor(run, true));
  std::string console = STARTED + painted(1, 1, 'o');
  for (int column = 2; column <= 6; column++) console += painted(column, 5, 'o');
  EXPECT_EQ(run.output, console + painted(8, 2, '#') + "Setting 1,1 sky\n");
}

// Undo by menu and by key takes the last paints back, one each; redo by key and by menu
// paints them again; Save As and then Save write the map as it stands to the chosen file.
TEST(CommandsEdit, UndoAndRedoByMenuAndByKey) {
  EditorRun run;
  ASSERT_TRUE(start_flow_editor(run) && new_map(run, "64", "40", false));
  ASSERT_TRUE(select_entry(run, COIN_ENTRY));
  ASSERT_TRUE(paint_cell(run, 1, 1, 1, painted(1, 1, 'o')));
  ASSERT_TRUE(paint_cell(run, 8, 2, 2, painted(8, 2, '#')));
  ASSERT_TRUE(paint_cell(run, 1, 1, 3, "Setting 1,1 sky\n"));

  ASSERT_TRUE(choose_menu_item(run, EDIT_MENU_X, 0));  // the sky
  ASSERT_TRUE(press_keys(run.window, "ctrl+z"));       // the ground
  ASSERT_TRUE(save_as(run, "level.txt"));
  const std::string path = run.folder + "/level.txt";
  ASSERT_TRUE(wait_for_file(path, map_text(64, 40, {{1, 1, 'o'}})));

  ASSERT_TRUE(press_keys(run.window, "ctrl+y"));       // the ground
  ASSERT_TRUE(choose_menu_item(run, EDIT_MENU_X, 1));  // the sky
  ASSERT_TRUE(press_keys(run.window, "ctrl+s"));
  EXPECT_TRUE(wait_for_file(path, map_text(64, 40, {{8, 2, '#'}})));
  EXPECT_TRUE(close_editor(run, false));
}

// Save As writes the level but keeps its changes counted as unsaved: New still asks.
// Save marks it saved, and New asks nothing; an undo past the save makes it unsaved again.
TEST(CommandsEdit, SaveMarksTheLevelSavedUntilAnUndo) {
  EditorRun run;
  ASSERT_TRUE(start_with_ground(run, "64", "40", 8, 2));
  ASSERT_TRUE(save_as(run, "level.txt"));
  const std::string path = run.folder + "/level.txt", text = map_text(64, 40, {{8, 2, '#'}});
  ASSERT_TRUE(wait_for_file(path, text));
  EXPECT_TRUE(new_asks_first(run)) << "after Save As";
  ASSERT_TRUE(unlink(path.c_str()) == 0 && press_keys(run.window, "ctrl+s"));
  ASSERT_TRUE(wait_for_file(path, text));
  EXPECT_FALSE(new_asks_first(run)) << "after Save";
  ASSERT_TRUE(press_keys(run.window, "ctrl+z"));
  EXPECT_TRUE(new_asks_first(run)) << "after an undo past the save";
  EXPECT_TRUE(close_editor(run, true));
}

// With unsaved changes Open asks first: Escape keeps editing and opens no chooser, so
// the next dialog is New's question; "Don't Save" lets the changes go and opens the
// level chosen.
TEST(CommandsEdit, OpenAsksBeforeUnsavedChangesGo) {
  EditorRun run;
  ASSERT_TRUE(start_with_ground(run, "64", "40", 8, 2));
  ASSERT_TRUE(choose_menu_item(run, FILE_MENU_X, 1));
  unsigned long question = next_dialog(run);
  ASSERT_TRUE(question != 0 && is_question(question) && press_keys(question, "Escape") &&
              wait_for_window_gone(question));
  EXPECT_TRUE(new_asks_first(run)) << "Open went on after Escape";
  ASSERT_TRUE(write_text_file(run.folder, "other.txt", map_text(30, 17, {})));
  size_t from = run.output.size();
  ASSERT_TRUE(choose_menu_item(run, FILE_MENU_X, 1) && let_changes_go(run));
  ASSERT_TRUE(answer_chooser(run, "Open Level File", "other.txt"));
  ASSERT_TRUE(wait_for_output(run, "Loaded map\n", from));
  EXPECT_TRUE(close_editor(run, false));
}

// Opened, a file larger than the map is its top-left 30 x 17 corner, with no unsaved
// changes and no history: Undo changes nothing, and Save, once told to cut, writes that
// corner back.
TEST(CommandsEdit, AnOpenedLevelHasNoHistory) {
  EditorRun run;
  ASSERT_TRUE(start_flow_editor(run));
  const std::string path = run.folder + "/level.txt";
  const std::string text = map_text(64, 40, {{1, 1, 'o'}, {8, 2, '#'}, {40, 30, '#'}});
  ASSERT_TRUE(write_text_file(run.folder, "level.txt", text));
  ASSERT_TRUE(rest_pointer(run) && press_keys(run.window, "ctrl+o"));
  ASSERT_TRUE(answer_chooser(run, "Open Level File", "level.txt"));
  // The file is larger than the map: an alert says so, and Save asks before it cuts.
  ASSERT_TRUE(close_alert(run));
  EXPECT_FALSE(new_asks_first(run));
  ASSERT_TRUE(press_keys(run.window, "ctrl+z ctrl+s"));
  const ShownDialog cut = question_showing(
      naming("", path, " holds 64 columns and 40 rows") +
          "\nThe map holds 30 x 17; saving cuts the rest of the file off.",
      "Cancel", "Save As...", "Cut and save");
  unsigned long question = next_dialog(run);
  ASSERT_TRUE(question != 0 && dialog_shows(question, cut.pixels));
  ASSERT_TRUE(click_answer(question, cut, "Cut and save"));
  EXPECT_TRUE(wait_for_file(path, map_text(30, 17, {{1, 1, 'o'}, {8, 2, '#'}})));
  EXPECT_TRUE(close_editor(run, false));
  EXPECT_EQ(run.output, STARTED + open_console(path, text));
}

// A level made from nothing: New, a paint, the first Save through the chooser, Save
// again, New, and the saved file opened.
TEST(CommandsEdit, MakePaintSaveReopen) {
  EditorRun run;
  ASSERT_TRUE(start_flow_editor(run) && new_map(run, "30", "17", false));
  ASSERT_TRUE(select_entry(run, COIN_ENTRY));
  ASSERT_TRUE(paint_cell(run, 3, 2, 1, painted(3, 2, 'o')));
  ASSERT_TRUE(press_keys(run.window, "ctrl+s"));
  ASSERT_TRUE(answer_chooser(run, "Save As Level", "level.txt"));
  const std::string path = run.folder + "/level.txt", text = map_text(30, 17, {{3, 2, 'o'}});
  ASSERT_TRUE(wait_for_file(path, text));
  ASSERT_TRUE(press_keys(run.window, "ctrl+s"));
  ASSERT_TRUE(new_map(run, "30", "17", false));
  ASSERT_TRUE(press_keys(run.window, "ctrl+o"));
  ASSERT_TRUE(answer_chooser(run, "Open Level File", "level.txt", "level.txt"));
  ASSERT_TRUE(wait_for_output(run, "Loaded map\n"));
  EXPECT_TRUE(close_editor(run, false));
  EXPECT_EQ(run.output, STARTED + painted(3, 2, 'o') + open_console(path, text));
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
