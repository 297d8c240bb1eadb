// The steps shared by the end-to-end command tests; each waits for what its action
// shows (a window, a console line, a file) rather than for a fixed time.
#include "tests/commands_flow.h"

#include <cstdio>
#include <fstream>
#include <sstream>

const char *const FLOW_SCENERY =
    "[Sky]\nShortForm = .\nType = BackGround\nOver = 29\nDown = 9\nWidth = 0\nHeight = 0\n"
    "[Start]\nShortForm = M\nType = BackGround\nOver = 0\nDown = 1\nWidth = 0\nHeight = 0\n"
    "[Ground]\nShortForm = #\nType = SolidGround\nOver = 0\nDown = 0\nWidth = 0\nHeight = 0\n"
    "[Coin]\nShortForm = o\nType = Coin\nOver = 1\nDown = 0\nWidth = 0\nHeight = 0\n"
    "[Unused]\nShortForm = ~\n";

bool rest_pointer(EditorRun &run) { return move_mouse(run.window, 400, 35); }

bool start_flow_editor(EditorRun &run, const std::string &folder) {
  std::string where = folder.empty() ? make_test_folder() : folder;
  return write_text_file(where, "Scenery.txt", FLOW_SCENERY) && launch_editor(run, where) &&
         wait_for_output(run, "Loading in engine settings....\n") &&
         wait_for_editor_window(run) != 0 && wait_for_first_frame(run.window);
}

bool choose_menu_item(EditorRun &run, int menuX, int row) {
  if (!click(run.window, menuX, 12)) return false;
  unsigned long menu = wait_for_new_window({run.window});
  return menu != 0 && click(run.window, menuX, ITEM_ROW_Y[row]) && wait_for_window_gone(menu) &&
         rest_pointer(run);
}

unsigned long next_dialog(EditorRun &run, int timeoutMs) {
  std::vector<unsigned long> known = {run.window};
  for (;;) {
    unsigned long w = wait_for_new_window(known, timeoutMs);
    int width, height;
    if (w == 0 || !window_size(w, &width, &height)) return 0;
    if (height >= 60) return w;
    known.push_back(w);  // a tooltip, not a dialog
  }
}

bool is_question(unsigned long dialog) {
  int width, height;
  return window_size(dialog, &width, &height) && height < 100;
}

// Presses `keys` in `dialog` and waits until it has closed.
static bool dismiss(unsigned long dialog, const std::string &keys) {
  return dialog != 0 && press_keys(dialog, keys) && wait_for_window_gone(dialog);
}

static bool answer_prompt(EditorRun &run, const std::string &text) {
  unsigned long d = next_dialog(run);
  return d != 0 && !is_question(d) && answer_input_dialog(d, text) && wait_for_window_gone(d);
}

bool new_map(EditorRun &run, const std::string &width, const std::string &height,
             bool asked) {
  if (!rest_pointer(run) || !press_keys(run.window, "ctrl+n")) return false;
  if (asked) {
    unsigned long q = next_dialog(run);
    if (q == 0 || !is_question(q) || !dismiss(q, "Escape")) return false;
  }
  return answer_prompt(run, width) && answer_prompt(run, height) && rest_pointer(run);
}

bool new_asks_first(EditorRun &run) {
  if (!rest_pointer(run) || !press_keys(run.window, "ctrl+n")) return false;
  unsigned long d = next_dialog(run);
  bool asked = d != 0 && is_question(d);
  if (!dismiss(d, "Escape")) return false;
  if (asked && !dismiss(next_dialog(run), "Escape")) return false;
  rest_pointer(run);
  return asked;
}

int cell_x(int column) { return 200 + column * 16 + 8; }
int cell_y(int row) { return 243 + row * 16 + 8; }

bool paint_cell(EditorRun &run, int column, int row, int button, const std::string &line) {
  size_t from = run.output.size();
  return click(run.window, cell_x(column), cell_y(row), button) &&
         wait_for_output(run, line, from);
}

bool answer_chooser(EditorRun &run, const std::string &title, const std::string &name,
                    const std::string &lastName) {
  unsigned long chooser = find_window(title);
  if (chooser == 0 || !press_keys(chooser, "End")) return false;
  // The chooser keeps the last name chosen at the end of its field: take it off first.
  for (size_t i = 0; i < lastName.size(); i++)
    if (!press_keys(chooser, "BackSpace")) return false;
  return type_text(chooser, name, 50) && press_keys(chooser, "Return") &&
         wait_for_window_gone(chooser) && rest_pointer(run);
}

std::string file_bytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool wait_for_file(const std::string &path, const std::string &bytes) {
  bool same = wait_until([&] { return file_bytes(path) == bytes; });
  if (!same) fprintf(stderr, "commands test: %s holds:\n%s\n", path.c_str(), file_bytes(path).c_str());
  return same;
}

std::string map_text(int columns, int rows, const std::vector<PaintedCell> &cells) {
  std::vector<std::string> lines(rows, std::string(columns, '.'));
  for (const PaintedCell &c : cells) lines[c.row][c.column] = c.shortForm;
  std::string text;
  for (const std::string &line : lines) text += line + "\n";
  return text;
}
