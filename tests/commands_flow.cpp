// The steps shared by the end-to-end command tests; each waits for what its action
// shows (a window, a console line, a file) rather than for a fixed time.
#include "tests/commands_flow.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>

#include "views/compose.h"
#include "views/palette_layout.h"

#include <FL/x.H>  // last: Xlib's macros clash with names in the headers above

// The order of the entries fixes their ids, counted from 0: Sky 0, Ground 2 and Coin 3 are the ids
// flow_open_console writes out, so a new entry belongs at the end.
const char *const FLOW_SCENERY =
    "[Sky]\nShortForm = .\nType = BackGround\nOver = 29\nDown = 9\nWidth = 0\nHeight = 0\n"
    "[Start]\nShortForm = M\nType = BackGround\nOver = 0\nDown = 1\nWidth = 0\nHeight = 0\n"
    "[Ground]\nShortForm = #\nType = SolidGround\nOver = 0\nDown = 0\nWidth = 0\nHeight = 0\n"
    "[Coin]\nShortForm = o\nType = Coin\nOver = 1\nDown = 0\nWidth = 0\nHeight = 0\n"
    "[Unused]\nShortForm = ~\n";

bool rest_pointer(EditorRun &run) { return move_mouse(run.window, 400, 35); }

// An empty `folder` means the run's scratch folder. The scenery is written before the launch so
// that the editor finds it as it starts, and the && chain keeps the waits in order: console line,
// window, first frame.
bool start_flow_editor(EditorRun &run, const std::string &folder) {
  std::string where = folder.empty() ? scratch_folder(run) : folder;
  return write_text_file(where, "Scenery.txt", FLOW_SCENERY) && launch_editor(run, where) &&
         wait_for_output(run, "Loading in engine settings....\n") &&
         wait_for_editor_window(run) != 0 && wait_for_first_frame(run.window);
}

// Copies the file `from` to `to` with the permission bits `mode`; false, saying why,
// when it could not.
static bool copy_with_mode(const std::string &from, const std::string &to, mode_t mode) {
  // An empty source counts as a failure, and the size check catches a copy that was cut short. The
  // chmod sets the exact mode, whatever the umask made of it.
  const std::string bytes = read_file(from);
  write_file(to, bytes);
  struct stat st;
  if (!bytes.empty() && stat(to.c_str(), &st) == 0 && st.st_size == off_t(bytes.size()) &&
      chmod(to.c_str(), mode) == 0)
    return true;
  fprintf(stderr, "commands test: could not copy '%s' to '%s'\n", from.c_str(), to.c_str());
  return false;
}

// The sanitizers' options of this process as "NAME=value" settings for env(1), each
// suppressions file they name copied into `place` and named there; false when one
// could not be copied.
static bool sanitizer_options_in(const std::string &place, std::vector<std::string> &settings) {
  const std::string key = "suppressions=";
  for (const char *name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
    const char *value = getenv(name);
    if (!value) continue;
    const std::string options = value;
    std::string setting = std::string(name) + "=";
    // Splits the value at its colons and joins it again unchanged but for the suppressions path.
    // For "a=1:suppressions=/x" (19 characters) the first pass ends at 3 and adds "a=1:"; the
    // second starts at 4, finds no colon, so ends at 19, and adds the option without one; start is
    // then 20 and the loop stops.
    for (size_t start = 0, end; start <= options.size(); start = end + 1) {
      end = std::min(options.find(':', start), options.size());
      std::string option = options.substr(start, end - start);
      if (option.rfind(key, 0) == 0) {
        // Named after the variable, so that the copies for two variables do not overwrite each
        // other; mode 0644 lets the other user read it.
        const std::string copy = place + "/" + name + ".supp";
        if (!copy_with_mode(option.substr(key.size()), copy, 0644)) return false;
        option = key + copy;
      }
      setting += option + (end < options.size() ? ":" : "");
    }
    settings.push_back(setting);
  }
  return true;
}

// Runs a copy of the editor through env(1), which applies the settings, and setpriv(1), which
// drops root. The copy lies in a scratch folder opened to 0755, because user 65534 may be unable
// to reach the build tree.
bool start_flow_editor_as_nobody(EditorRun &run, const std::string &folder,
                                 const std::vector<std::string> &environment) {
  const std::string place = scratch_folder(run), editor = place + "/tarnby-ed";
  std::vector<std::string> args = environment;
  // The editor links no library of the build tree, so its copy runs as it does.
  if (place.empty() || chmod(place.c_str(), 0755) != 0 ||
      !copy_with_mode(std::string(getenv("TARNBY_BUILD_DIR")) + "/app/tarnby-ed", editor, 0755) ||
      !sanitizer_options_in(place, args))
    return false;
  // A state folder of nobody's own for its recovery files, unless the caller names one.
  bool stateNamed = false;
  // Searches the whole setting and not just its start, so any mention of the variable leaves the
  // choice to the caller.
  for (const std::string &setting : environment)
    stateNamed = stateNamed || setting.find("XDG_STATE_HOME") != std::string::npos;
  if (!stateNamed) {
    const std::string state = place + "/state";
    // A folder that is already there is accepted. It is made by root with mode 0700, so without
    // the chown the editor could not write in it.
    if ((mkdir(state.c_str(), 0700) != 0 && errno != EEXIST) ||
        chown(state.c_str(), 65534, 65534) != 0)
      return false;
    args.push_back("XDG_STATE_HOME=" + state);
  }
  // env(1) takes the first argument that is no NAME=value setting as the command, so this must
  // come after every setting. Clearing the groups keeps root's supplementary groups from granting
  // the editor access that nobody lacks.
  args.insert(args.end(),
              {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", editor});
  return write_text_file(folder, "Scenery.txt", FLOW_SCENERY) &&
         launch_program(run, "/usr/bin/env", folder, args) &&
         wait_for_output(run, "Loading in engine settings....\n") &&
         wait_for_editor_window(run) != 0 && wait_for_first_frame(run.window);
}

// A skip here also skips the test's body, so the tests of this fixture run only as root and with a
// temporary folder that other users can reach.
void AsNobodyTest::SetUp() {
  if (geteuid() != 0) GTEST_SKIP() << "running the editor as another user needs root";
  const char *tmp = getenv("TMPDIR");
  std::string folder = tmp && *tmp ? tmp : "/tmp";
  // The folder and each one above it.
  for (size_t end = folder.size(); end != 0 && end != std::string::npos;
       end = folder.rfind('/', end - 1)) {
    // For "/tmp/a" this checks "/tmp/a", then "/tmp", and stops when the next slash is at 0; the
    // root folder itself is not checked. Search permission for others is needed on each level to
    // reach a file below it.
    struct stat st;
    if (stat(folder.substr(0, end).c_str(), &st) != 0 || !(st.st_mode & S_IXOTH))
      GTEST_SKIP() << "user nobody cannot reach " << folder.substr(0, end)
                   << " (set TMPDIR to a folder everyone may search)";
  }
}

// Lays out the test scenery with the editor's own parser and layout code, so the clicks follow a
// change of the palette. The static runs that once per process and later calls reuse the buttons.
PaletteButton flow_palette_button(int entry) {
  static const std::vector<PaletteButton> buttons = [] {
    FILE *in = fmemopen(const_cast<char *>(FLOW_SCENERY), strlen(FLOW_SCENERY), "r");
    parse_scenery(in);
    fclose(in);
    return layout_palette(tileCatalogue, TILE_SELECTION_WIDTH);
  }();
  for (const PaletteButton &b : buttons)
    if (b.entry == entry) return b;
  fprintf(stderr, "commands test: no palette button for entry %d\n", entry);
  // The empty button has no width, which select_entry takes as a failure instead of clicking at a
  // meaningless place.
  return PaletteButton{};
}

bool select_entry(EditorRun &run, int entry) {
  const PaletteButton b = flow_palette_button(entry);
  return b.w > 0 && click(run.window, b.x + 8, b.y + b.h / 2);
}

// The open menu is a window of its own, yet the item is clicked in the editor window's
// coordinates, the same `menuX` serving for both clicks.
bool choose_menu_item(EditorRun &run, int menuX, int row) {
  if (!click(run.window, menuX, 12)) return false;
  unsigned long menu = wait_for_new_window({run.window});
  return menu != 0 && click(run.window, menuX, ITEM_ROW_Y[row]) && wait_for_window_gone(menu) &&
         rest_pointer(run);
}

// Only the editor window is known at the start, so a dialog that is still closing could be taken
// for the next one: wait until each has gone before calling this. Returns 0 on a timeout or when
// the window's size cannot be read; each tooltip skipped starts the timeout anew.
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

// Tells dialogs apart by height alone: under 60 pixels next_dialog skips them as tooltips, from 60
// to 99 they are a question, and from 100 something else, such as a size prompt.
bool is_question(unsigned long dialog) {
  int width, height;
  return window_size(dialog, &width, &height) && height < 100;
}

// Presses `keys` in `dialog` and waits until it has closed.
static bool dismiss(unsigned long dialog, const std::string &keys) {
  return dialog != 0 && press_keys(dialog, keys) && wait_for_window_gone(dialog);
}

// Refuses a question, so that a size is not typed into it when New asks about changes that the
// test did not expect.
static bool answer_prompt(EditorRun &run, const std::string &text) {
  unsigned long d = next_dialog(run);
  return d != 0 && !is_question(d) && answer_input_dialog(d, text) && wait_for_window_gone(d);
}

// `asked` states whether New must ask about unsaved changes first, and a wrong expectation fails
// either way. Escape at that question lets New go on to the width prompt, and the height prompt
// follows it.
bool new_map(EditorRun &run, const std::string &width, const std::string &height,
             bool asked) {
  if (!rest_pointer(run) || !press_keys(run.window, "ctrl+n")) return false;
  if (asked) {
    unsigned long q = next_dialog(run);
    if (q == 0 || !is_question(q) || !dismiss(q, "Escape")) return false;
  }
  return answer_prompt(run, width) && answer_prompt(run, height) && rest_pointer(run);
}

// Takes whichever dialog comes next and does not look at its text; close_alert_showing does that
// too.
bool close_alert(EditorRun &run) {
  unsigned long alert = next_dialog(run);
  return alert != 0 && press_keys(alert, "Return") && wait_for_window_gone(alert);
}

// Probes the modified mark by starting New and backing out, which leaves the map alone. After a
// question, Escape leads to the width prompt and a second Escape ends New; without one, the first
// dialog is already that prompt. False is also the result when a step fails.
bool new_asks_first(EditorRun &run) {
  if (!rest_pointer(run) || !press_keys(run.window, "ctrl+n")) return false;
  unsigned long d = next_dialog(run);
  bool asked = d != 0 && is_question(d);
  if (!dismiss(d, "Escape")) return false;
  if (asked && !dismiss(next_dialog(run), "Escape")) return false;
  rest_pointer(run);
  return asked;
}

// Fails when no question appears, so it fits only a level with unsaved changes.
bool let_changes_go(EditorRun &run) {
  unsigned long question = next_dialog(run);
  return question != 0 && is_question(question) && answer_dont_save(question);
}

// Columns and rows count from 0, and half a cell is added to hit the middle. No scrolling is
// allowed for, so the map must be shown from its first column and row.
int cell_x(int column) { return VIEW_LEFT + column * CELL_PIXELS + CELL_PIXELS / 2; }
int cell_y(int row) { return VIEW_TOP + row * CELL_PIXELS + CELL_PIXELS / 2; }

bool paint_cell(EditorRun &run, int column, int row, int button, const std::string &line) {
  // Taken before the click, so that the same line printed by an earlier paint does not satisfy the
  // wait.
  size_t from = run.output.size();
  return click(run.window, cell_x(column), cell_y(row), button) &&
         wait_for_output(run, line, from);
}

// Leaves a modified level without a path. New is expected not to ask, since a freshly started
// editor has nothing to save; button 2 paints ground whichever entry is selected.
bool start_with_ground(EditorRun &run, const std::string &width, const std::string &height,
                       int column, int row, const std::string &folder) {
  const std::string line =
      "Setting tile " + std::to_string(column) + "," + std::to_string(row) + " '#'\n";
  return start_flow_editor(run, folder) && new_map(run, width, height, false) &&
         paint_cell(run, column, row, 2, line);
}

// `lastName` must be exactly what the field ends with: "level.txt" takes 9 BackSpaces, and one too
// few would leave a letter in front of the new name.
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

// The dialog's pixels, read from a timer while fl_alert or fl_choice runs this process's
// event loop (which alone draws it), and the read before, to tell when the drawing has
// settled; past the deadline the dialog is closed with whatever was read last.
static ShownDialog dialogRead;
static Pixels dialogReadBefore;
static std::chrono::steady_clock::time_point dialogDeadline;

// The centre of each labelled button of `dialog`, by its label.
static std::vector<ShownButton> buttons_of(Fl_Window *dialog) {
  // The toolkit places a window's children relative to that window, so these centres can be
  // clicked in the editor's dialog as they are. Hidden buttons are answers the dialog does not
  // offer.
  std::vector<ShownButton> buttons;
  for (int i = 0; i < dialog->children(); i++) {
    Fl_Widget *w = dialog->child(i);
    if (dynamic_cast<Fl_Button *>(w) && w->visible() && w->label())
      buttons.push_back({w->label(), w->x() + w->w() / 2, w->y() + w->h() / 2, w->w(), w->h()});
  }
  return buttons;
}

// Runs every 20 ms until it closes the dialog. At least two reads are needed, since the first has
// nothing equal to compare with, and the deadline is looked at only once the dialog is shown.
static void read_own_dialog(void *) {
  Fl_Window *dialog = Fl::modal();
  if (dialog && dialog->shown()) {
    // Whatever this process has drawn so far is on the server before it is read back.
    XSync(fl_display, False);
    dialogReadBefore = dialogRead.pixels;
    Pixels &read = dialogRead.pixels;
    read = read_window_pixels(fl_xid(dialog), 0, 0, dialog->w(), dialog->h());
    // Drawn once its black text shows: the window is bare grey before.
    bool drawn = false;
    // The three colour bytes joined by OR give 0 only for pure black, so a grey pixel such as 192,
    // 192, 192 does not count.
    for (size_t i = 0; i + 2 < read.rgb.size() && !drawn; i += 3)
      drawn = (read.rgb[i] | read.rgb[i + 1] | read.rgb[i + 2]) == 0;
    if ((drawn && read.rgb == dialogReadBefore.rgb) ||
        std::chrono::steady_clock::now() > dialogDeadline) {
      // Closing the dialog ends the toolkit's loop, so `show` in dialog_showing returns; the
      // buttons are collected while the dialog is still up.
      dialogRead.buttons = buttons_of(dialog);
      dialog->hide();
      return;
    }
  }
  Fl::repeat_timeout(0.02, read_own_dialog);
}

// Runs `show` (a toolkit dialog) in this process and reads what it drew.
static ShownDialog dialog_showing(const std::function<void()> &show) {
  if (!start_xvfb()) return ShownDialog();
  // The editor's show(argc, argv) loads the system's colours, which puts the grey ramp of
  // its frames a shade away from the toolkit's built-in one: do the same here.
  Fl::get_system_colors();
  // The callback shares these statics, so what the last dialog left must be cleared before the
  // timer starts, and only one dialog can be read at a time.
  dialogRead = ShownDialog();
  dialogReadBefore = Pixels();
  dialogDeadline = std::chrono::steady_clock::now() +
                   std::chrono::milliseconds(DEFAULT_TIMEOUT_MS);
  // Set before `show`, which blocks until the dialog closes. Removing it afterwards keeps a timer
  // still pending from firing into the next dialog.
  Fl::add_timeout(0.02, read_own_dialog);
  show();
  Fl::remove_timeout(read_own_dialog);
  return dialogRead;
}

// The text goes in as an argument and not as the format, so a percent sign in a path is drawn as
// it is.
Pixels alert_showing(const std::string &text) {
  return dialog_showing([&] { fl_alert("%s", text.c_str()); }).pixels;
}

// The labels keep fl_choice's order: a null `b0` leaves that button out, and `b1` is the one that
// Return presses.
ShownDialog question_showing(const std::string &text, const char *b0, const char *b1,
                             const char *b2) {
  return dialog_showing([&] { fl_choice("%s", b0, b1, b2, text.c_str()); });
}

bool dialog_shows(unsigned long dialog, const Pixels &expected) {
  // A width of 0 marks a dialog that was not read. It must fail here, because an empty picture
  // could match anything.
  if (expected.width == 0) {
    fprintf(stderr, "commands test: the toolkit's dialog could not be read\n");
    return false;
  }
  return wait_until([&] {
    return read_window_pixels(dialog, 0, 0, expected.width, expected.height).rgb == expected.rgb;
  });
}

// The positions come from this process's copy of the dialog, so check with dialog_shows first that
// the editor's dialog looks the same.
bool click_answer(unsigned long dialog, const ShownDialog &shown, const std::string &label) {
  for (const ShownButton &b : shown.buttons)
    if (b.label == label) return click(dialog, b.x, b.y) && wait_for_window_gone(dialog);
  fprintf(stderr, "commands test: no answer '%s'\n", label.c_str());
  return false;
}

bool close_alert_showing(EditorRun &run, const std::string &text) {
  unsigned long alert = next_dialog(run);
  if (alert == 0) {
    fprintf(stderr, "commands test: no alert; the editor %s\n",
            wait_for_exit(run, 500) == -1 ? "still runs" : "ended");
    return false;
  }
  // The alert is closed even when its text is wrong, so that the editor is not left waiting in it;
  // `shown` still makes the result false.
  bool shown = dialog_shows(alert, alert_showing(text));
  if (!shown) fprintf(stderr, "commands test: the alert does not show:\n%s\n", text.c_str());
  return press_keys(alert, "Return") && wait_for_window_gone(alert) && shown;
}

// For the path "/tmp/a/level.txt", with "Saved " before and "." after, this gives "Saved
// 'level.txt'." and, on the next line, "in /tmp/a". The path needs a slash.
std::string naming(const std::string &before, const std::string &path, const std::string &after) {
  const size_t slash = path.rfind('/');
  return before + "'" + path.substr(slash + 1) + "'" + after + "\nin " + path.substr(0, slash);
}

// The wording and line breaks must be the editor's own to the letter, since the dialogs are
// compared pixel by pixel.
ShownDialog changed_on_disk_question(const std::string &path) {
  return question_showing(naming("Another program changed ", path, "") +
                              "\nsince it was opened or saved here; overwriting it loses that change.",
                          "Cancel", "Save As...", "Overwrite");
}

ShownDialog changed_by_another_program_question(const std::string &path) {
  return question_showing(naming("", path, " was changed on disk by another program.") +
                              "\nReloading it loses the changes not saved here.",
                          nullptr, "Keep mine", "Reload");
}

// Returns the question still open, for the caller to answer, or 0 when no dialog came or it looks
// different.
unsigned long changed_by_another_program_asks(EditorRun &run, const std::string &path) {
  unsigned long question = next_dialog(run);
  if (question == 0 || !dialog_shows(question, changed_by_another_program_question(path).pixels)) {
    fprintf(stderr, "commands test: not the question about the level changed on disk\n");
    return 0;
  }
  return question;
}

// Return is enough here because "Keep mine" is the question's default button.
bool keep_mine_when_asked(EditorRun &run, const std::string &path) {
  unsigned long question = changed_by_another_program_asks(run, path);
  return question != 0 && press_keys(question, "Return") && wait_for_window_gone(question);
}

// `more` follows the folder's name directly, so it has to bring its own line break.
ShownDialog replace_question(const std::string &path, const std::string &more) {
  return question_showing(naming("", path, " already exists. Replace it?") + more, nullptr,
                          "Cancel", "Replace");
}

// Replace has to be clicked, since Return would press Cancel.
bool answer_replace(EditorRun &run, const ShownDialog &shown) {
  unsigned long question = next_dialog(run);
  return question != 0 && dialog_shows(question, shown.pixels) &&
         click_answer(question, shown, "Replace");
}

// Compares the whole contents, so a file that is missing or half written only prolongs the wait.
bool wait_for_file(const std::string &path, const std::string &bytes) {
  bool same = wait_until([&] { return read_file(path) == bytes; });
  if (!same) fprintf(stderr, "commands test: %s holds:\n%s\n", path.c_str(), read_file(path).c_str());
  return same;
}

// Builds the console output expected from opening `text`, one line for each cell on the screen;
// 'M' gets none, and any character but 'o' and '#' counts as sky. The missing space in "'o'to id"
// belongs to the expected text.
std::string flow_open_console(const std::string &path, const std::string &text) {
  std::string lines = "Locating map '" + path + "'\nLoading map...\n";
  int row = 0, column = 0;
  for (char c : text) {
    if (c == '\n') {
      row++, column = 0;
      continue;
    }
    // The column is counted before 'M' is looked at, so a start cell still takes up its place:
    // ".M#" gives a Sky line and a Ground line, with '#' in column 2.
    if (row >= SCREEN_ROWS || column++ >= SCREEN_COLUMNS || c == 'M') continue;
    lines += c == 'o'   ? "matched tile 'o'to id 3 (Coin)\n"
             : c == '#' ? "matched tile '#'to id 2 (Ground)\n"
                        : "matched tile '.'to id 0 (Sky)\n";
  }
  return lines + "Loaded map\n";
}

// Each row ends in a newline, so a 64 x 40 map is 65 * 40 = 2600 bytes. Cells must lie inside the
// map, and of two for the same place the later one wins.
std::string map_text(int columns, int rows, const std::vector<PaintedCell> &cells) {
  std::vector<std::string> lines(rows, std::string(columns, '.'));
  for (const PaintedCell &c : cells) lines[c.row][c.column] = c.shortForm;
  std::string text;
  for (const std::string &line : lines) text += line + "\n";
  return text;
}
