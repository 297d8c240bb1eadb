// Steps of the end-to-end command tests: the editor started on a small catalogue of our
// own, its menus, dialogs and map cells reached with the mouse and keys, and what it
// wrote read back from disk. Built on the GUI harness.
#ifndef TARNBY_TESTS_COMMANDS_FLOW_H
#define TARNBY_TESTS_COMMANDS_FLOW_H

#include <string>
#include <vector>

#include "tests/gui/harness.h"
#include "views/palette_layout.h"

// The catalogue: entry 0 sky '.', 1 start 'M', 2 solid ground '#' (the middle button),
// 3 coin 'o'; all one cell. The final section '~' is outside the usable range.
extern const char *const FLOW_SCENERY;
const int COIN_ENTRY = 3;

// Menu positions in main-window coordinates: two titles on the bar, and the rows of the
// items below it (the dividers under "Open..." and "Save As..." add 2 pixels). Fixed
// pixels: the toolkit lays its menus out inside its own drawing, and tells no caller
// where a title or an item stands.
const int FILE_MENU_X = 20, EDIT_MENU_X = 64;
const int ITEM_ROW_Y[] = {36, 56, 78, 98, 120};
// The middle of the "Comments..." button and the editor view's top-left pixel.
const int COMMENTS_BUTTON_X = 92, COMMENTS_BUTTON_Y = 300;
const int VIEW_LEFT = 200, VIEW_TOP = 243;

// Moves the pointer to a bare stretch of the main window between the menu bar and the
// palette: no tooltip opens there, so no stray window is taken for a dialog.
bool rest_pointer(EditorRun &run);
// Starts the editor on FLOW_SCENERY in `folder` (a new test folder when empty) and waits
// for its first frame and its start-up line.
bool start_flow_editor(EditorRun &run, const std::string &folder = "");
// The same as user nobody (65534), for what root's rights would hide: a file or a
// folder this user may not read or write. `folder` must be one nobody may enter.
// `environment` is handed to env(1) first: "NAME=value" sets, "-u" "NAME" takes away.
// Nobody runs a copy of the editor, and reads copies of the sanitizers' suppressions
// files, in the run's scratch folder: the clone may lie where only root may enter.
// Unless `environment` names XDG_STATE_HOME, the editor keeps its recovery files in a
// state folder of nobody's own there too.
bool start_flow_editor_as_nobody(EditorRun &run, const std::string &folder,
                                 const std::vector<std::string> &environment = {});
// The fixture of a test that starts the editor as nobody: skipped, saying why, unless
// this process is root and every user may search the folder that scratch folders are
// made in ($TMPDIR, or /tmp).
class AsNobodyTest : public ::testing::Test {
protected:
  void SetUp() override;
};
// Where the editor's own layout of FLOW_SCENERY puts the palette button of `entry`
// (window coordinates); all zero when it has none.
PaletteButton flow_palette_button(int entry);
// Clicks the palette button of FLOW_SCENERY's `entry`.
bool select_entry(EditorRun &run, int entry);
// Clicks the menu title at `menuX`, waits for its menu and clicks the item in `row`.
bool choose_menu_item(EditorRun &run, int menuX, int row);
// The dialog that opens next over the editor's windows; 0 when none opens in `timeoutMs`.
unsigned long next_dialog(EditorRun &run, int timeoutMs = DEFAULT_TIMEOUT_MS);
// Whether `dialog` is the toolkit's one-line question (fl_choice) rather than a prompt
// with a text field: the prompt's field makes it taller.
bool is_question(unsigned long dialog);
// New through Ctrl+N, answered `width` and `height`; `asked` says whether the
// "Save first?" question is expected first (answered No).
bool new_map(EditorRun &run, const std::string &width, const std::string &height,
             bool asked);
// An alert (fl_alert) must open now; it is closed with Return.
bool close_alert(EditorRun &run);
// Whether Ctrl+N now asks "Save first?"; the question, if any, and the width prompt
// are then cancelled, so nothing changes.
bool new_asks_first(EditorRun &run);
// start_flow_editor, then New of `width` x `height` and ground painted with the middle
// button at view cell (column, row): a level with unsaved changes and no path.
bool start_with_ground(EditorRun &run, const std::string &width, const std::string &height,
                       int column, int row, const std::string &folder = "");
// Answers "Don't Save" to the question before unsaved changes go, which must open now.
bool let_changes_go(EditorRun &run);
// Presses `button` on map cell (column, row) of the view and waits for its console line.
bool paint_cell(EditorRun &run, int column, int row, int button, const std::string &line);
// The window point at the centre of view cell (column, row).
int cell_x(int column);
int cell_y(int row);
// Answers the file chooser titled `title` with `name`, relative to the editor's folder;
// `lastName` is the name this editor's chooser was last answered with, if any.
bool answer_chooser(EditorRun &run, const std::string &title, const std::string &name,
                    const std::string &lastName = "");
// The pixels of an alert (fl_alert) showing `text`, as the toolkit draws it in a window
// of this process on the same X server: what the editor's alert must show, pixel for
// pixel. Empty when it could not be read.
Pixels alert_showing(const std::string &text);
// A question (fl_choice) as the toolkit draws it, and where each of its answers stands.
struct ShownButton {
  std::string label;
  int x, y;                     // its centre, in the dialog's coordinates
  int width, height;
};
struct ShownDialog {
  Pixels pixels;
  std::vector<ShownButton> buttons;
};
// The same for the question `text` with the answers b0 (Escape), b1 (Enter) and b2.
ShownDialog question_showing(const std::string &text, const char *b0, const char *b1,
                             const char *b2);
// Waits until `dialog` shows `expected`, pixel for pixel.
bool dialog_shows(unsigned long dialog, const Pixels &expected);
// Clicks the answer labelled `label` in `dialog`, drawn as `shown`, and waits until it closes.
bool click_answer(unsigned long dialog, const ShownDialog &shown, const std::string &label);
// An alert must open now and show `text`, pixel for pixel as the toolkit draws an alert
// (fl_alert) of that text in a window of this process on the same X server; it is then
// closed with Return. False, with the reason on standard error, otherwise.
bool close_alert_showing(EditorRun &run, const std::string &text);
// How a dialog names the file at `path`, a path short enough to show whole: `before`, the
// file name in quotes and `after`, then "in " and its folder on a line of its own.
std::string naming(const std::string &before, const std::string &path, const std::string &after);
// The question before Save writes over `path`, which another program changed since it was
// opened or saved: "Cancel", "Save As...", "Overwrite".
ShownDialog changed_on_disk_question(const std::string &path);
// The question when the watch sees that another program changed `path`, the open level,
// while it has unsaved changes: "Keep mine", which Enter presses, and "Reload".
ShownDialog changed_by_another_program_question(const std::string &path);
// That question must open now: its window, 0 (said on standard error) when another
// dialog or none opens.
unsigned long changed_by_another_program_asks(EditorRun &run, const std::string &path);
// The same, and Enter keeps the changes made here, so that the next Save asks about the
// change.
bool keep_mine_when_asked(EditorRun &run, const std::string &path);
// The question before a save replaces `path`, a file chosen in the chooser, with `more`
// lines after the file's: "Replace", and "Cancel", which Enter presses.
ShownDialog replace_question(const std::string &path, const std::string &more = "");
// Answers "Replace" in that question, which must open now showing `shown`.
bool answer_replace(EditorRun &run, const ShownDialog &shown);
// Waits until `path` holds exactly `bytes`.
bool wait_for_file(const std::string &path, const std::string &bytes);
// The text of a map: `rows` lines of `columns` sky cells, with `cells` painted in.
struct PaintedCell {
  int column, row;
  char shortForm;
};
std::string map_text(int columns, int rows, const std::vector<PaintedCell> &cells);
// The console lines of an Open of the file `path` holding `text` (made of '.', 'M', '#'
// and 'o') under FLOW_SCENERY.
std::string flow_open_console(const std::string &path, const std::string &text);

#endif
