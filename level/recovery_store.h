// The recovery store: where the recovery files of unsaved work live, and everything
// done to them, without the toolkit. Every file lives in one folder no other user can
// write to, the working folder's own under the user's state folder:
// $XDG_STATE_HOME/tarnby-ed/recovery/HASH (else ~/.local/state/...), HASH naming the
// working folder's real path, each level the user's own, 0700, opened
// O_NOFOLLOW|O_DIRECTORY. A working folder is never written (a team's folder or a git
// work tree gains nothing), and nothing at a recovery name is trusted but a file this
// editor could have made: a regular file of the user's, with no group or other mode
// bits, one link, and no running editor's lock. Anything else is passed over unopened.
//
// A file is a snapshot and a journal (level/recovery_file.h). The snapshot is written
// into a new file that takes the editor's name only once it is whole and synced, so
// that a kill or a full disk at any moment leaves the last whole file; the journal is
// appended to it and, once it outgrows the snapshot, compacted into a fresh one. No
// keep passes over a large map's cells: a fresh snapshot of one is written by a forked
// child from its copy-on-write image of the map (files/forked_write.h) while the journal
// goes on into the file it is to replace, and into memory, to follow the snapshot once
// it is whole; the first file of a map New made is a blank snapshot of a few bytes and
// the cells changed since; a saved level's file stays, under a name no start offers, so
// that its next change only renames it back; a recovered file goes on as the editor's
// own.
#ifndef TARNBY_RECOVERY_STORE_H
#define TARNBY_RECOVERY_STORE_H

#include <sys/stat.h>

#include <string>
#include <vector>

#include "files/forked_write.h"
#include "level/level.h"
#include "level/recovery_file.h"

// The names of a snapshot not yet placed, which a kill may leave; a start removes them.
const char RECOVERY_SNAPSHOT_PREFIX[] = ".tarnby-ed-recovery.snapshot-";
// The names of a saved level's file, which no start offers; a start removes those that
// a killed editor left.
const char RECOVERY_SAVED_PREFIX[] = ".tarnby-ed-recovery.saved-";
// A journal this long, or the snapshot's size, is compacted.
const size_t RECOVERY_JOURNAL_SLACK = 1 << 20;
// A map of up to this many cells has its snapshot made in the keep: a millisecond or two.
const size_t RECOVERY_SMALL_MAP_CELLS = static_cast<size_t>(1) << 20;
// The longest recovery file read.
const size_t LARGEST_RECOVERY_FILE = static_cast<size_t>(1) << 30;

// One editor's use of the store: its folder, and its own file while it keeps one.
struct RecoveryStore {
  int folder = -1;              // the working folder's own folder in the store, open
  std::string where;            // its path, for the user
  int ownFd = -1;               // this editor's file, locked; -1 while it has none
  std::string ownName;
  size_t wholeBytes = 0;        // of the own file: up to the end of its last whole record
  size_t snapshotBytes = 0;
  std::string pending;          // journal records not yet written
  bool snapshotDue = false;     // the next keep writes a snapshot, not the journal
  int writtenViewRow = 0, writtenViewColumn = 0;
  RecoveryTexts writtenTexts;
  bool saved = false;           // the own file is under a saved level's name
  const int *fileGrid = nullptr;   // the grid the own file holds; a map made since has another
  const int *blankGrid = nullptr;  // New's grid, every change since in `pending`
  // The snapshot a forked child writes into `writerFd`, under the passing name
  // `writerName`; `kept`: the journal since the fork, which follows it.
  ForkedWrite writer;
  int writerFd = -1;
  std::string writerName, kept;
};

// The state folder the store lies in, as the environment names it: $XDG_STATE_HOME
// when it is an absolute path, else $HOME/.local/state; empty when neither is set.
std::string recovery_state_folder();
// The name of the working folder's own folder in the store, from its real path.
std::string recovery_folder_name(const std::string &realPath);

// Opens the working folder's own folder of the store (made, with every level, when
// `make`), into store.folder and store.where. An $XDG_STATE_HOME that is a symbolic
// link, or not this user's, or that others may write to, is passed over for
// ~/.local/state, checked the same way. False with errno set, the store unchanged.
bool open_recovery_store(RecoveryStore &store, bool make);
// Closes the folder; the own file is let go first, kept on the disk.
void close_recovery_store(RecoveryStore &store);

// ---- This editor's own file ----

// The cells of a paint, an undo or a redo, journaled at the next keep; too many for a
// record make the next keep a snapshot.
void note_recovery_cells(RecoveryStore &store, const CellArea &cells);
// The whole map was replaced: the next keep writes a snapshot.
void note_recovery_map_replaced(RecoveryStore &store);
// Told by New: levelMap was just made and its cells are all alike, so that its first
// file is a blank snapshot and the cells changed since.
void note_recovery_blank_map(RecoveryStore &store);
// Brings the own file up to levelMap and the texts (`path`'s target resolved when it
// changed): a snapshot when it has none, one was due or the journal outgrew it, else the
// journal records. False with errno set when the disk took less than all of it, or
// there was no memory for the snapshot's bytes (ENOMEM): the file holds its last whole
// state, and the next keep writes a snapshot.
bool keep_recovery_file(RecoveryStore &store, const char *path, const char *comments,
                        const LevelFileFacts &file);
// Whether a snapshot is being written off the event loop: a keep takes its file once it
// is whole, so one should come soon even when nothing changes.
bool recovery_snapshot_running(const RecoveryStore &store);
// The level is saved: the own file, which holds it, takes a name no start offers (a
// snapshot written meanwhile taking its place first); the next keep after a change
// gives it an offered one again. False with errno set when it cannot be renamed.
bool keep_saved_recovery_file(RecoveryStore &store);
// Puts what was written on the disk: the own file and the store's folder, synced by a
// thread of their own, so that the caller does not wait for the disk.
void sync_recovery_file(const RecoveryStore &store);
// Forgets the own file; `remove` takes it off the disk too, else it stays, unlocked, for
// a later start.
void let_recovery_file_go(RecoveryStore &store, bool remove);

// ---- The files of editors that ended ----

// Whether a file of `st` (taken without following a link) could be one this editor made.
bool trusted_recovery_file(const struct stat &st);

// Moves the recovery files that the earlier version left in the working folder open as
// `working` into the store, opening it (made) first if there is one: those that pass
// trusted_recovery_file and no editor holds; the rest are left, unopened.
void adopt_old_recovery_files(RecoveryStore &store, int working);

// The names of the store's recovery files, in name order; first removes the snapshots
// that killed editors left unplaced.
std::vector<std::string> recovery_file_names(const RecoveryStore &store);

// A file of the store taken for its question: open, locked until released, its bytes
// read and its header checked.
struct HeldRecoveryFile {
  std::string name;
  int fd = -1;
  struct stat st;
  std::string bytes;
  RecoveryHeader header;
  std::string why;              // not empty: it could not be read, and why
};

// Holds the file `name` of the store when it is trusted and no running editor holds it,
// reading it whole; false (nothing held, nothing read) otherwise. A file held that
// could not be read has a reason in `why`.
bool hold_recovery_file(const RecoveryStore &store, const std::string &name,
                        HeldRecoveryFile *held);
// Lets it go: its lock, its bytes.
void release_recovery_file(HeldRecoveryFile *held);
// Whether its cells were painted under another "Scenery.txt" than tileCatalogue's: their
// entries mean nothing now, their characters still do.
bool recovery_catalogue_changed(const RecoveryHeader &header);
// Builds its map straight into `map`'s new grids, with the header's view origin: the
// cells as the view showed them, or when recovery_catalogue_changed, each cell's
// character in the entry grid, for read_level_characters. False, `map` untouched, when
// the grids cannot be had.
bool build_recovered_map(const HeldRecoveryFile &held, LevelMap &map);
// Makes the file held, whose level was just recovered into levelMap, this editor's own
// file: its journal goes on after its last whole record, and a fresh snapshot follows
// off the event loop once it has grown. `held` no longer holds it. False, nothing
// changed, when it cannot be written or the store already has an own file.
bool adopt_recovered_file(RecoveryStore &store, HeldRecoveryFile *held);
// Renames it, in the store, to a name no file has that no start offers
// ("refused-" and random letters); false with errno set.
bool set_aside_recovery_file(const RecoveryStore &store, const HeldRecoveryFile &held,
                             std::string *aside);
// Takes it off the disk, when its name still leads to it.
void remove_recovery_file(const RecoveryStore &store, const HeldRecoveryFile &held);

#endif
