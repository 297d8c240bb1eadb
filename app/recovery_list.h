// The list of recovery files a start offers when it holds more than one: what each row
// shows, and what the user's presses decide. Plain C++, for tests without a display;
// the window that shows it is app/recovery_list_window.cpp.
#ifndef TARNBY_RECOVERY_LIST_H
#define TARNBY_RECOVERY_LIST_H

#include <ctime>
#include <string>
#include <vector>

#include "app/path_text.h"
#include "level/recovery_file.h"
#include "level/recovery_store.h"

const char RECOVERY_LIST_TITLE[] = "Recover Unsaved Work";

// What a row shows of one file, a column each: the level's file name in quotes (or
// "new level" when it has none), "W x H", when it was kept ("YYYY-MM-DD HH:MM", local
// time), and the folder the level's file is in (a relative path's from `workingFolder`;
// empty for a new level). The name (quotes included) and the folder are shortened in the
// middle to `nameRoom` and `folderRoom` as `width` measures them (app/path_text.h).
struct RecoveryRow {
  std::string level, size, kept, folder;
};
RecoveryRow recovery_row(const RecoveryHeader &header, time_t kept,
                         const std::string &workingFolder, double nameRoom, double folderRoom,
                         const TextWidth &width);

// The user's presses in the list.
enum class RecoveryListPress { SELECT, RECOVER, DISCARD, LATER };

// The list as the presses left it: the files still listed (as their places in the list
// the start made), the selected one among them, and what was decided.
struct RecoveryList {
  std::vector<size_t> listed;
  size_t selected = 0;          // a place in `listed`
  std::vector<size_t> discarded;
  long recovered = -1;          // the file to recover; -1: none
  bool done = false;            // the window closes: every file not decided is kept
};
// `files` rows, the first selected.
RecoveryList start_recovery_list(size_t files);
// Applies one press; `row` is the place in `listed` that SELECT selects. RECOVER takes
// the selected file and ends; DISCARD takes it off the list and selects the row that
// moves into its place (the one before it at the list's end), ending when none is left;
// LATER ends, keeping all the rest. Ignored once done, or for a row not listed.
// Escape is LATER for the files still listed, not for one discarded before it: a
// Discard is an answer of its own, which the user saw take the row away.
void press_in_recovery_list(RecoveryList &list, RecoveryListPress press, size_t row = 0);

// Shows the list of `files` (two or more, held), kept in the folder `where`, and returns
// what the user decided. A window of the toolkit's, modal over the editor's, no wider
// than the main window or the screen.
RecoveryList ask_which_to_recover(const std::vector<HeldRecoveryFile> &files,
                                  const std::string &where);

#endif
