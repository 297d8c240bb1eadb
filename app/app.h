// The application shell: the main window and its widgets, the console's buffering, the
// open level and the operations that change it, the menu's commands and dialogs, and the
// recovery of unsaved work.
#ifndef TARNBY_APP_H
#define TARNBY_APP_H

#include <FL/Fl_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Menu_Bar.H>

#include <string>

#include "level/level.h"
#include "level/recovery_file.h"

// A double-buffered window whose flush copies to the screen only the rectangles that
// were damaged, from a back buffer of its own, with or without the X server's
// double-buffer extension. The main window is one.
class Fl_Damage_Window : public Fl_Double_Window {
public:
  using Fl_Double_Window::Fl_Double_Window;
  ~Fl_Damage_Window();
  void flush() override;
  void hide() override;

private:
  void release_back_buffer();
  unsigned long backBuffer = 0;    // an Fl_Offscreen; 0 until the first flush
  int bufferWidth = 0, bufferHeight = 0;
};

extern Fl_Double_Window *mainWindow;
extern Fl_Group *tileSelectionGroup;
extern Fl_Menu_Bar *menuBar;
extern Fl_Counter *widthCounter;
extern Fl_Counter *heightCounter;
extern Fl_Button *commentsButton;

// Builds the main window and every widget in it, in creation order; not yet shown.
Fl_Double_Window *make_main_window();

// ---- The console ----

// Makes standard output one buffer that the event loop writes out once a turn, and that
// an uncaught exception writes before the editor ends. Called once, before any line.
void buffer_console();
// Writes out the console's buffered lines now. Called where a command opens its first
// dialog, so that a question never stands on the screen ahead of the lines that led to
// it; a dialog's own event loop writes them at each of its turns, as the main loop does.
void flush_console();

// ---- The open level (app/open_level.cpp) ----

const int LEVEL_PATH_SIZE = 256;       // 255 characters and the terminator
const int LEVEL_COMMENTS_SIZE = 1024;  // 1023 characters and the terminator

// Read anywhere, changed only by the operations below, which keep the map, its history
// and these in step. changeCount (level/level.h) is the history's count of changes;
// outside the history only these operations set it.
extern char levelPath[LEVEL_PATH_SIZE];          // empty until Open or Save As sets it
extern LevelFileFacts levelFile;                 // what was last read or written at levelPath
extern char levelComments[LEVEL_COMMENTS_SIZE];  // kept for the run, never saved

// Every path below is shorter than LEVEL_PATH_SIZE. Each operation that replaces the map
// clears its history and then tells the map's listeners.

// New: an empty map of width x height cells that belongs to no file yet. False, with
// everything as it was, when create_level refuses the size.
bool start_new_level(int width, int height);
// Open: the level of the file at `path`, with the file's facts, the view at its top-left
// corner, or with `keepViewOrigin` where it was as far as the new map lets it (the file
// read again after another program changed it). False with errno set, everything as it
// was, when load_level fails.
bool open_level_file(const char *path, bool keepViewOrigin = false);
// Open of a name with no file: the map and its history stay, and Save creates `path`.
void name_missing_level_file(const char *path);
// Save As, before it writes: the level's file is `path` from now on.
void name_level_file(const char *path);
// Writes the map to levelPath; what was written becomes levelFile. False with errno
// naming the first failure, as save_level leaves it, and levelFile as it was.
bool write_level_file();
// Save: the level counts as saved (changeCount 0); Save As leaves the mark alone.
void mark_level_saved();
// The Comments prompt's answer: the first `length` bytes of `text`, at most
// LEVEL_COMMENTS_SIZE - 1.
void set_level_comments(const char *text, size_t length);
// The recovery of unsaved work hands a recovered level over: `map` (its grids taken
// over, `map` left empty) becomes the open level, with its view origin and the texts its
// recovery file kept, and counts as unsaved.
void adopt_recovered_level(LevelMap &map, const RecoveryTexts &texts);
// While a recovered level has not been written since: the file its recovery file
// recorded that a Save would write (empty when it recorded none), which its first Save
// compares with where the path leads now. Null otherwise.
const std::string *recovered_level_target();

// ---- Commands and dialogs ----

extern const Fl_Menu_Item mainMenu[];
extern Fl_Double_Window *aboutWindow;       // the most recently made; null once closed
extern Fl_Double_Window *quickStartWindow;  // the most recently made

// The map size a New prompt's answer gives: its leading decimal number, 128 when it
// has none, 32 when it is negative, INT_MAX when it is too large for an int.
int read_size_answer(const char *answer);

// Menu commands and button callbacks; each ignores its arguments (about_ok_pressed
// excepted, which closes the window holding the button).
void new_map_command(Fl_Widget *, void *);
void open_command(Fl_Widget *, void *);
// Opens the level named on the command line as Open opens a chosen file, once the
// window is shown and any recovery question answered; a name that does not exist starts
// a new 30 x 17 level, which Save writes there.
void open_level_at_start(const char *path);
// Another program changed the open level's file (as the watch tells): with no unsaved
// changes it is read again as Open reads it, the view where it was as far as it fits;
// with unsaved changes the user chooses "Keep mine" (Enter, Escape: a later Save asks
// before it overwrites) or "Reload". A file removed, or one that is still as this
// editor last read or wrote it, changes nothing.
void level_changed_on_disk();
void save_command(Fl_Widget *, void *);
void save_as_command(Fl_Widget *, void *);
void quit_command(Fl_Widget *, void *);
// The main window's own callback, for Escape and the window system's close; like Quit it
// asks before unsaved changes go.
void close_command(Fl_Widget *, void *);
void undo_command(Fl_Widget *, void *);
void redo_command(Fl_Widget *, void *);
void quick_start_command(Fl_Widget *, void *);
void about_command(Fl_Widget *, void *);
void about_ok_pressed(Fl_Widget *button, void *);
void comments_pressed(Fl_Widget *, void *);

// ---- Recovery of unsaved work (app/recovery.cpp) ----

// Offers, one by one, the unsaved work of editors that ended in the working folder, then
// keeps this editor's own recovery file current at every turn of the event loop. Prints
// nothing and asks nothing when there is none.
void start_recovery();
// Takes this editor's recovery file away: the user let the unsaved changes go.
void discard_recovery();
// Told by New once it made the map: its cells are all alike, so that its first recovery
// file is written without a pass over them.
void note_blank_map();
// Ends the keeping of a recovery file, taking this editor's away; start_recovery starts
// it again. What the bench compares a paint with recovery against.
void stop_recovery();

// ---- Files named in dialogs (app/dialog_text.cpp) ----

// The widest a dialog's line may be, in pixels of the toolkit's message font: the
// dialog is then no wider than the main window or the screen, whichever is smaller.
double dialog_text_room();
// The lines a dialog names `path` with: `before`, the file name in quotes and `after`,
// then "in " and its folder on a line of its own, each shortened in the middle with
// "..." to fit dialog_text_room (app/path_text.h).
std::string path_lines(const std::string &before, const char *path, const std::string &after);
// The working folder's path, from which a relative path's folder is told; "." when it
// cannot be had.
std::string working_folder();
// The file name of `path` in quotes, shortened to fit `room` pixels, for a line that
// names more than one file.
std::string quoted_name(const char *path, double room);

// ---- The game folder watched (app/watch.cpp) ----

// Watches the working folder and the open level's folder from now on: a new "gfx.png"
// becomes the sprite sheet, a changed "Scenery.txt" is read as reload_catalogue says,
// and another program's change of the level is met as level_changed_on_disk says, each
// once the changes have settled. Nothing runs while nothing changes.
void start_watching();

// "Scenery.txt" read again (app/catalogue_reload.cpp), its console lines printed as at
// start-up. A catalogue that gives anything another meaning rebuilds the palette (the
// selected tile kept by its character) and reads every cell again from its character,
// marking the level unsaved when a cell's entry or graphic changed and clearing the
// undo history (the console says so). When some cells' characters have no tile any
// more, the user is asked first: "Keep the old tiles" (Enter, Escape) goes on with the
// catalogue in force until the file changes again.
void reload_catalogue();

// Each builds a new window, not yet shown.
Fl_Double_Window *make_quick_start_window();
Fl_Double_Window *make_about_window();
// commentsButton, made into the current group at its place in the creation order.
void make_comments_button();

#endif
