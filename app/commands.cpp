// The File and Edit commands: they ask the user, change the open level through its
// operations (app/open_level.cpp), and tell the user, in an alert, whatever failed. The
// level layer only reports success; every message to the user is made here.
#include <FL/Fl_File_Chooser.H>
#include <FL/fl_ask.H>

#include <limits.h>
#include <sys/stat.h>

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

// Whether `path` fits levelPath; an alert says so when it does not, since a shortened
// path names another file.
static bool level_path_fits(const char *path) {
  if (strlen(path) < LEVEL_PATH_SIZE) return true;
  flush_console();
  fl_alert("The chosen path is %d characters long; the editor keeps paths of at most "
           "%d.\nNothing was changed.",
           static_cast<int>(strlen(path)), LEVEL_PATH_SIZE - 1);
  return false;
}

// The chooser's answer, or null when it was cancelled or the path does not fit levelPath.
static const char *choose_level_file(const char *title) {
  flush_console();
  const char *path = fl_file_chooser(title, "*.txt", 0, 0);
  return path && level_path_fits(path) ? path : nullptr;
}

// Writes the level to levelPath; false, after an alert naming the file and the reason,
// when it could not be written.
static bool save_to_level_path() {
  if (write_level_file()) return true;
  int cause = errno;  // before the flush, whose own failure would set it
  flush_console();
  fl_alert("%s\n%s.\nIt still counts as unsaved.",
           path_lines("The level could not be saved to ", levelPath, "").c_str(),
           save_error_text(cause));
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

// " holds 40 columns and 20 rows": what a file of `facts` holds, after its name.
static std::string holds_text(const LevelFileFacts &facts) {
  return " holds " + count_of(facts.columns, "column") + " and " + count_of(facts.rows, "row");
}

// The answers of the questions before a Save writes over a file, in the toolkit's order:
// Escape and closing the question give the first; Enter presses the second, which saves
// elsewhere, so that no single key throws away what the file holds.
enum WriteOverAnswer { DONT_WRITE = 0, WRITE_ELSEWHERE = 1, WRITE_OVER = 2 };

// The question about a level file another program changed or replaced at `path`. When
// the path is now a link, Overwrite writes the file it leads to: that is the one named.
static WriteOverAnswer ask_about_outside_change(const char *path) {
  struct stat link;
  std::string target, text;
  if (lstat(path, &link) == 0 && S_ISLNK(link.st_mode) && find_save_target(path, &target)) {
    const std::string linkName = quoted_name(path, dialog_text_room() / 2);
    text = path_lines(linkName + " is now a link to ", target.c_str(), "") +
           "\nOverwriting it loses what that file holds.";
  } else {
    text = path_lines("Another program changed ", path, "") +
           "\nsince it was opened or saved here; overwriting it loses that change.";
  }
  return static_cast<WriteOverAnswer>(
      fl_choice("%s", "Cancel", "Save As...", "Overwrite", text.c_str()));
}

// The question before a Save cuts the level's file, which holds more than the map.
static WriteOverAnswer ask_before_cutting(const char *path) {
  const std::string text = path_lines("", path, holds_text(levelFile)) + "\nThe map holds " +
                           std::to_string(levelMap.width) + " x " +
                           std::to_string(levelMap.height) +
                           "; saving cuts the rest of the file off.";
  return static_cast<WriteOverAnswer>(
      fl_choice("%s", "Cancel", "Save As...", "Cut and save", text.c_str()));
}

// The "Replace" answer of the question before a chosen file is replaced. Enter presses
// "Cancel", the return button; Escape and closing the question give negative answers.
const int REPLACE_ANSWER = 2;

// The question before a save replaces `path`, a file the user chose that is not the
// level's own: that it is the catalogue (which the chooser's filter lists among the
// levels), or else that it holds more than the map, is told too.
static WriteOverAnswer ask_before_replacing(const char *path, const LevelFileFacts &now) {
  std::string text = path_lines("", path, " already exists. Replace it?");
  LevelFileFacts measured, scenery;
  if (stat_level_file(SCENERY_FILE, &scenery) && scenery.exists && same_level_file(scenery, now))
    text += "\nIt is the working folder's Scenery.txt, the catalogue of tiles.";
  else if (measure_level_file(path, &measured) && holds_more_than_map(measured))
    text += "\nIt" + holds_text(measured) + ", more than the map's " +
            std::to_string(levelMap.width) + " x " + std::to_string(levelMap.height) + ".";
  int answer = fl_choice_n("%s", 0, "Cancel", "Replace", text.c_str());
  return answer == REPLACE_ANSWER ? WRITE_OVER : DONT_WRITE;
}

// The question before the first Save of a recovered level writes a file other than the
// one it was kept for, `keptFor` (empty when none was recorded).
static WriteOverAnswer ask_about_recovered_target(const char *path, const std::string &keptFor) {
  std::string target;
  if (!find_save_target(path, &target)) target = path;
  const char before[] = "The recovered level was kept for ";
  const std::string kept = keptFor.empty() ? std::string(before) + "a file it did not record;"
                                           : path_lines(before, keptFor.c_str(), ";");
  return static_cast<WriteOverAnswer>(
      fl_choice("%s\n%s\nOverwriting it may replace another file.", "Cancel", "Save As...",
                "Overwrite", kept.c_str(),
                path_lines("a Save now writes ", target.c_str(), ".").c_str()));
}

// Asks before a save writes over `path`: a file that is the one last read or written
// (levelFile) only when it holds more than the map. Any other file asks first: one
// `chosen` in the chooser whether to replace it, the level's own path whether to write
// over another program's change. A file that has gone is simply written (again); one
// that cannot be looked at is left to the save, which says why it fails.
static WriteOverAnswer ask_before_writing_over(const char *path, bool chosen) {
  const std::string *keptFor = recovered_level_target();
  std::string target;
  if (!chosen && keptFor && (!find_save_target(path, &target) || target != *keptFor)) {
    flush_console();
    return ask_about_recovered_target(path, *keptFor);
  }
  LevelFileFacts now;
  if (!stat_level_file(path, &now) || !now.exists) return WRITE_OVER;
  const bool own = same_level_file(now, levelFile);
  if (own && !holds_more_than_map(levelFile)) return WRITE_OVER;
  flush_console();
  if (own) return ask_before_cutting(path);
  return chosen ? ask_before_replacing(path, now) : ask_about_outside_change(path);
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

// What reading a level file into the editor came to.
enum LevelReading { LEVEL_READ, LEVEL_NOT_THERE, LEVEL_NOT_READ };

// Reads the level file `path` (which fits levelPath) as Open does: its console lines,
// then the map, its path and facts, the views and an empty history, and an alert when
// it holds more than the map. A file that is there but does not open is named in an
// alert and changes nothing, so that no Save writes over a file the user has not seen;
// a name that does not exist becomes levelPath, a new level file that Save creates, and
// the map stays. `keepViewOrigin`: the view stays where it was, as far as the new map
// lets it, in place of the top-left corner.
static LevelReading read_level_file(const char *path, bool keepViewOrigin = false) {
  if (!open_level_file(path, keepViewOrigin)) {
    int cause = errno;
    if (cause != ENOENT) {
      flush_console();
      fl_alert("%s\n%s.\nThe level being edited is kept.",
               path_lines("The level ", path, " could not be opened").c_str(), strerror(cause));
      return LEVEL_NOT_READ;
    }
    name_missing_level_file(path);
    return LEVEL_NOT_THERE;
  }
  if (holds_more_than_map(levelFile)) {
    flush_console();
    fl_alert("%s\nThe editor shows and saves only its top-left %d x %d cells.",
             path_lines("", levelPath, holds_text(levelFile)).c_str(), SCREEN_COLUMNS,
             SCREEN_ROWS);
  }
  return LEVEL_READ;
}

// Open replaces the level as New does, so it asks the same before unsaved changes go,
// and before the chooser, whose answer a Save As there would overwrite. A cancelled
// chooser, and a file that does not open, leave the map, its history and the modified
// mark alone: that level is still the one being edited.
void open_command(Fl_Widget *, void *) {
  if (!unsaved_work_may_go()) return;
  const char *path = choose_level_file("Open Level File");
  if (path) read_level_file(path);
}

// As Open, with the level named in place of the chooser; a name that does not exist
// starts a new level of one screen, so that Save creates the file.
void open_level_at_start(const char *path) {
  if (!unsaved_work_may_go() || !level_path_fits(path)) return;
  if (read_level_file(path) == LEVEL_NOT_THERE && start_new_level(SCREEN_COLUMNS, SCREEN_ROWS))
    name_missing_level_file(path);
}

// The answers to the question when another program changed the level while it has
// unsaved changes, in the toolkit's order: Escape gives the first (no button of its
// own), Enter presses the second, so that no single key loses the unsaved changes.
enum OutsideChangeAnswer { KEEP_MINE_BY_ESCAPE = 0, KEEP_MINE = 1, RELOAD = 2 };

void level_changed_on_disk() {
  if (strlen(levelPath) < SHORTEST_LEVEL_PATH) return;
  LevelFileFacts now;
  if (!stat_level_file(levelPath, &now) || !now.exists || same_level_file(now, levelFile)) return;
  if (changeCount != 0) {
    flush_console();
    if (fl_choice("%s\nReloading it loses the changes not saved here.", nullptr, "Keep mine",
                  "Reload",
                  path_lines("", levelPath, " was changed on disk by another program.").c_str()) !=
        RELOAD)
      return;
  }
  // The level's owner copies the path it reads into levelPath, which may not be the
  // path itself.
  char path[LEVEL_PATH_SIZE];
  strcpy(path, levelPath);
  read_level_file(path, true);
}

static bool save_current_level() {
  if (strlen(levelPath) < SHORTEST_LEVEL_PATH) return save_level_as();
  WriteOverAnswer answer = ask_before_writing_over(levelPath, false);
  if (answer == WRITE_ELSEWHERE) return save_level_as();
  if (answer != WRITE_OVER || !save_to_level_path()) return false;
  mark_level_saved();
  return true;
}

// The chooser confirms nothing: a chosen file that is there is asked about here. Only a
// save that goes ahead takes the chosen path, so a refused one keeps the level's own.
static bool save_level_as() {
  const char *path = choose_level_file("Save As Level");
  if (!path) return false;
  std::string chosen = path;  // the chooser's buffer, which a Save As asked for here reuses
  WriteOverAnswer answer = ask_before_writing_over(chosen.c_str(), true);
  if (answer == WRITE_ELSEWHERE) return save_level_as();
  if (answer != WRITE_OVER) return false;
  name_level_file(chosen.c_str());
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
