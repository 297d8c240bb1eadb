// The File and Edit commands: they ask the user, change the open level through its
// operations (app/open_level.cpp), and tell the user, in an alert, whatever failed. The
// level layer only reports success; every message to the user is made here.
#include <FL/Fl_File_Chooser.H>
#include <FL/fl_ask.H>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/app.h"
#include "level/level.h"
#include "files/replace_file.h"

// The shortest path that can name a level file: one character and ".txt". Save takes a
// shorter levelPath (in practice the empty one, before any Open or Save As) for none and
// asks for a name.
const size_t SHORTEST_LEVEL_PATH = sizeof "a.txt" - 1;

// Whether the level may go; asks first when it has unsaved changes.
static bool unsaved_work_may_go();

// Save and Save As: true once the level is written. Save goes through Save As when the
// level has no path yet, and marks the level saved; Save As leaves the mark alone.
static bool save_current_level();
static bool save_level_as();

int read_size_answer(const char *answer) {
  char *end;
  errno = 0;
  long n = strtol(answer, &end, 10);   // blanks, a sign, digits: as "%d" reads them
  if (end == answer) return 128;
  if (n < 0) return 32;
  // Too large to hold: INT_MAX is as impossible a size, so New refuses it the same way.
  if (errno == ERANGE || n > INT_MAX) return INT_MAX;
  return static_cast<int>(n);
}

// The chooser's answer, or null when it was cancelled or the path does not fit
// levelPath; that is refused outright, since a shortened path names another file.
static const char *choose_level_file(const char *title) {
  flush_console();
  const char *path = fl_file_chooser(title, "*.txt", 0, 0);
  if (path && strlen(path) >= LEVEL_PATH_SIZE) {
    fl_alert("The chosen path is %d characters long; the editor keeps paths of at most "
             "%d.\nNothing was changed.",
             static_cast<int>(strlen(path)), LEVEL_PATH_SIZE - 1);
    return 0;
  }
  return path;
}

// Writes the level to levelPath; false, after an alert naming the file and the reason,
// when it could not be written.
static bool save_to_level_path() {
  if (write_level_file()) return true;
  int cause = errno;  // before the flush, whose own failure would set it
  flush_console();
  fl_alert("The level could not be saved to '%s':\n%s.\nIt still counts as unsaved.",
           levelPath, save_error_text(cause));
  return false;
}

// "1 row", "17 rows": how a file's size is told.
static std::string count_of(long long count, const char *thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

// Whether a file of `facts` holds cells the map has no room for.
static bool holds_more_than_map(const LevelFileFacts &facts) {
  return facts.columns > levelMap.width || facts.rows > levelMap.height;
}

// The answers of the questions before a Save writes over a file, in the toolkit's order:
// Escape and closing the question give the first; Enter presses the second, which saves
// elsewhere, so that no single key throws away what the file holds.
enum WriteOverAnswer { DONT_WRITE = 0, WRITE_ELSEWHERE = 1, WRITE_OVER = 2 };

// Asks before a Save writes over `path` when the file there is not the one last read or
// written (another program changed or replaced it), or holds more than the map.
// A file that has gone is simply written again; one that cannot be looked at is left
// to the save, which says why it fails.
static WriteOverAnswer ask_before_writing_over(const char *path) {
  const std::string *keptFor = recovered_level_target();
  std::string target;
  if (keptFor && (!find_save_target(path, &target) || target != *keptFor)) {
    const std::string kept = keptFor->empty() ? "a file it did not record" : "'" + *keptFor + "'";
    flush_console();
    return static_cast<WriteOverAnswer>(
        fl_choice("The recovered level was kept for %s;\na Save now writes '%s'.\n"
                  "Overwriting it may replace another file.",
                  "Cancel", "Save As...", "Overwrite", kept.c_str(),
                  target.empty() ? path : target.c_str()));
  }
  LevelFileFacts now;
  if (!stat_level_file(path, &now) || !now.exists) return WRITE_OVER;
  flush_console();
  if (!same_level_file(now, levelFile))
    return static_cast<WriteOverAnswer>(
        fl_choice("'%s' was changed on disk since it was opened or saved here.\n"
                  "Overwriting it loses that change.",
                  "Cancel", "Save As...", "Overwrite", path));
  if (holds_more_than_map(levelFile))
    return static_cast<WriteOverAnswer>(fl_choice(
        "'%s' holds %s and %s; the map holds %d x %d.\n"
        "Saving cuts the rest of the file off.",
        "Cancel", "Save As...", "Cut and save", path, count_of(levelFile.columns, "column").c_str(),
        count_of(levelFile.rows, "row").c_str(), levelMap.width, levelMap.height));
  return WRITE_OVER;
}

// The question before unsaved work goes, asked by New, by Open and before the editor closes.
static const char UNSAVED_QUESTION[] = "Changes have been made.  Save first?";

void new_map_command(Fl_Widget *, void *) {
  flush_console();
  // A save that was asked for and did not happen ends New: the level is still unsaved.
  if (changeCount != 0 && fl_choice(UNSAVED_QUESTION, "No", "Yes", 0) && !save_current_level())
    return;
  const char *answer = fl_input("What width of map?", "128");
  if (!answer) return;
  int width = read_size_answer(answer);
  answer = fl_input("What height of map?", "128");
  if (!answer) return;
  int height = read_size_answer(answer);
  if (!start_new_level(width, height))
    fl_alert("A map of %d x %d cells cannot be made: it is too large.\n"
             "The current map is kept.",
             width, height);
}

// Open replaces the level as New does, so it asks the same before unsaved changes go,
// and before the chooser, whose answer a Save As there would overwrite. A cancelled
// chooser, and a file that does not open, leave the map, its history and the modified
// mark alone: that level is still the one being edited.
void open_command(Fl_Widget *, void *) {
  if (!unsaved_work_may_go()) return;
  const char *path = choose_level_file("Open Level File");
  if (!path) return;
  if (!open_level_file(path)) {
    // A file that is there but does not open keeps the path as it was, so that no Save
    // writes over a file the user has not seen. A name that does not exist is a new
    // level file, which Save creates.
    int cause = errno;
    if (cause != ENOENT) {
      flush_console();
      fl_alert("The level '%s' could not be opened:\n%s.\nThe level being edited is kept.",
               path, strerror(cause));
      return;
    }
    name_missing_level_file(path);
    return;
  }
  if (holds_more_than_map(levelFile)) {
    flush_console();
    fl_alert("'%s' holds %s and %s.\n"
             "The editor shows and saves only its top-left %d x %d cells.",
             levelPath, count_of(levelFile.columns, "column").c_str(),
             count_of(levelFile.rows, "row").c_str(), SCREEN_COLUMNS, SCREEN_ROWS);
  }
}

static bool save_current_level() {
  if (strlen(levelPath) < SHORTEST_LEVEL_PATH) return save_level_as();
  switch (ask_before_writing_over(levelPath)) {
    case WRITE_OVER:
      break;
    case WRITE_ELSEWHERE:
      return save_level_as();
    case DONT_WRITE:
    default:
      return false;
  }
  if (!save_to_level_path()) return false;
  mark_level_saved();
  return true;
}

static bool save_level_as() {
  const char *path = choose_level_file("Save As Level");
  if (!path) return false;
  name_level_file(path);
  return save_to_level_path();
}

void save_command(Fl_Widget *, void *) {
  save_current_level();
}

void save_as_command(Fl_Widget *, void *) {
  save_level_as();
}

// The answers in the toolkit's button order: the first stands rightmost and is what
// Escape and closing the question give; the second is the return button, which Enter
// presses, so that no single key throws the level away.
enum UnsavedAnswer { KEEP_EDITING = 0, SAVE_FIRST = 1, DISCARD_CHANGES = 2 };

// Whether the level may go: nothing is unsaved, the user saved it now, or chose to
// throw the changes away. A save that fails or is cancelled keeps it.
static bool unsaved_work_may_go() {
  if (changeCount == 0) return true;
  flush_console();
  switch (fl_choice(UNSAVED_QUESTION, "Cancel", "Save", "Don't Save")) {
    case SAVE_FIRST:
      return save_current_level();
    case DISCARD_CHANGES:
      return true;
    case KEEP_EDITING:
    default:
      return false;
  }
}

// Hiding the window ends the event loop, and so the program with status 0, once no
// Help window is shown any more.
void close_command(Fl_Widget *, void *) {
  if (unsaved_work_may_go()) mainWindow->hide();
}

void quit_command(Fl_Widget *, void *) {
  if (!unsaved_work_may_go()) return;
  discard_recovery();
  exit(1);
}

void undo_command(Fl_Widget *, void *) {
  undo_edits();
}

void redo_command(Fl_Widget *, void *) {
  redo_edits();
}
