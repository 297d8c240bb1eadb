// Unsaved work kept for the next start. While the level has unsaved changes, the editor
// keeps a recovery file in its working folder, the game folder whose "Scenery.txt" gives
// the entries in it their meaning, so that the next start there finds it: hidden, as
// editors keep swap files, named ".tarnby-ed-recovery-" and random letters, so that two
// editors in one folder never share one, and locked (flock) while its editor runs, so
// that no other start offers it. The file is a snapshot of the map and a journal of the
// cells each paint, undo or redo wrote (level/recovery_file.h). Once a turn of the event
// loop, just before the toolkit draws, whatever changed is appended to it: every paint
// the view shows is in the file (the page cache) by then, so a kill, or the toolkit's
// exit when the X connection is lost, loses none. It is synced to the disk at most every
// SYNC_SECONDS while changes come, never once a paint. The journal is compacted into a
// fresh snapshot, written beside it and renamed over it, once it outgrows the snapshot.
//
// A working folder that cannot hold the file (one this user may not write to, a
// read-only file system: the installed demo folder that the desktop menu starts the
// editor in) must not cost a designer the work of a crash: the file is kept instead in
// a folder of that working folder's own under the user's state folder,
// $XDG_STATE_HOME/tarnby-ed/recovery/HASH, HASH naming the working folder's real path.
// A start offers the files of both places, the working folder's first.
#include <FL/Fl.H>
#include <FL/fl_ask.H>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/app.h"
#include "level/recovery_file.h"
#include "files/replace_file.h"

// A file refused at start is renamed to this, in plain sight, for the user to look at.
static const char REFUSED_PREFIX[] = "tarnby-ed-refused-recovery-";
// A snapshot is written into a new file of the save's kind first:
// ".tarnby-ed-recovery.unfinished-save.RANDOM", which a kill may leave.
static const char UNFINISHED_NAME[] = "tarnby-ed-recovery";

const double SYNC_SECONDS = 2.0;             // the most a power cut may take
const size_t JOURNAL_SLACK = 1 << 20;        // a journal this long, or the snapshot's size, is compacted
// The largest map recovered: 2 GiB of grids. A larger one (or a hostile file that says
// so) is refused instead of exhausting memory at start.
const size_t RECOVERY_MAX_CELLS = static_cast<size_t>(1) << 28;
const off_t LARGEST_RECOVERY_FILE = static_cast<off_t>(1) << 30;
const int NAME_TRIES = 100;                  // random names taken by others before giving up

static int folder = -1;         // the working folder, open; -1: no recovery this run
static int fallback = -1;       // its folder under the user's state folder, once opened
static int keptIn = -1;         // where this editor's file goes: one of the two
static int ownFd = -1;          // this editor's recovery file, locked; -1 while it has none
static std::string ownName;
static std::string pending;     // journal records not yet written
static bool snapshotDue;        // a change too large to journal: the next turn compacts
static size_t snapshotBytes, journalBytes;
static int writtenViewRow, writtenViewColumn;
static RecoveryTexts writtenTexts;
static bool syncDue;            // a sync is set for SYNC_SECONDS after the first unsynced write
static bool givenUp;            // a write failed in both places: told once, not tried again
static int folderCause, fallbackCause;
static int listening = -1;      // this file's place on the map's listener list; -1: none

// Whether `name` in folder `dir` is still the file open as `fd` (no one put another there).
static bool name_leads_to(int dir, const std::string &name, int fd) {
  struct stat named, open;
  return fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &open) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

static RecoveryTexts current_texts() { return {levelPath, levelComments, levelFile}; }

// Whether the texts differ from those last written; compared in place, since every
// turn of the event loop asks.
static bool texts_moved() {
  const LevelFileFacts &f = writtenTexts.file;
  return writtenTexts.path != levelPath || writtenTexts.comments != levelComments ||
         !same_level_file(f, levelFile) || f.columns != levelFile.columns || f.rows != levelFile.rows;
}

static void sync_recovery(void *) {
  syncDue = false;
  if (ownFd >= 0) fdatasync(ownFd);
}

static void sync_soon() {
  if (syncDue) return;
  syncDue = true;
  Fl::add_timeout(SYNC_SECONDS, sync_recovery);
}

// Forgets this editor's file; `remove` takes it off the disk too, else it stays for a
// later start (its lock goes with the descriptor).
static void let_own_file_go(bool remove) {
  if (ownFd >= 0) {
    if (remove && name_leads_to(keptIn, ownName, ownFd)) unlinkat(keptIn, ownName.c_str(), 0);
    close(ownFd);
  }
  ownFd = -1;
  ownName.clear();
  pending.clear();
  snapshotDue = false;
  Fl::remove_timeout(sync_recovery);
  syncDue = false;
}

// A snapshot of the level now, in a new file that takes this editor's name (the first
// time a new one) only once it is whole and on the disk, so that a kill or a power cut
// at any moment leaves the last file whole.
static bool write_snapshot() {
  RecoveryTexts texts = current_texts();
  std::string bytes;
  append_recovery_snapshot(texts, &bytes);
  std::string temp;
  int fd = create_private_file(keptIn, UNFINISHED_NAME, &temp);
  if (fd < 0) return false;
  // Locked before it takes a recovery file's name; under its passing temporary name a
  // start may remove it, which only makes this snapshot fail. A file system without
  // flock gives no lock, and the file is kept all the same.
  flock(fd, LOCK_EX | LOCK_NB);
  bool placed = write_all(fd, bytes.data(), bytes.size()) && fdatasync(fd) == 0;
  std::string name = ownName;
  if (placed && ownFd >= 0) {
    placed = renameat(keptIn, temp.c_str(), keptIn, ownName.c_str()) == 0;
  } else if (placed) {
    // linkat never replaces a file, so no name another file has is taken.
    placed = false;
    for (int tries = 0; tries < NAME_TRIES && !placed; tries++) {
      name = RECOVERY_FILE_PREFIX + random_letters();
      placed = linkat(keptIn, temp.c_str(), keptIn, name.c_str(), 0) == 0;
      if (!placed && errno != EEXIST) break;
    }
    int cause = errno;
    unlinkat(keptIn, temp.c_str(), 0);
    errno = cause;
  }
  if (!placed) {
    int cause = errno;
    unlinkat(keptIn, temp.c_str(), 0);
    close(fd);
    errno = cause;
    return false;
  }
  // The new name on the disk too; a keptIn that cannot be synced leaves it to the file
  // system's own writeback, and the file is kept all the same.
  fsync(keptIn);
  if (ownFd >= 0) close(ownFd);
  ownFd = fd;
  ownName = name;
  pending.clear();
  snapshotDue = false;
  snapshotBytes = bytes.size();
  journalBytes = 0;
  writtenViewRow = levelMap.viewRow;
  writtenViewColumn = levelMap.viewColumn;
  writtenTexts = texts;
  return true;
}

// The turn's changes appended to the file: its cells, and the view origin and the
// texts when they moved.
static bool append_journal() {
  if (levelMap.viewRow != writtenViewRow || levelMap.viewColumn != writtenViewColumn) {
    append_recovery_view(&pending);
    writtenViewRow = levelMap.viewRow;
    writtenViewColumn = levelMap.viewColumn;
  }
  if (texts_moved()) {
    writtenTexts = current_texts();
    append_recovery_texts(writtenTexts, &pending);
  }
  if (pending.empty()) return true;
  if (!write_all(ownFd, pending.data(), pending.size())) return false;
  journalBytes += pending.size();
  pending.clear();
  sync_soon();
  return true;
}

// Where the state folder's recovery files go, as the XDG base-directory rules name it:
// the folder the environment names (XDG_STATE_HOME when it is an absolute path, else
// HOME), followed as named and made only when it is XDG_STATE_HOME (`makeBase`), and the
// levels below it that this editor makes, of which "tarnby-ed" and "recovery" are its
// own. False when the environment names no such folder.
static bool state_levels(std::string *base, std::vector<std::string> *levels, bool *makeBase) {
  const char *state = getenv("XDG_STATE_HOME"), *home = getenv("HOME");
  *levels = {"tarnby-ed", "recovery"};
  *makeBase = state && state[0] == '/';
  if (*makeBase) {
    *base = state;
  } else if (home && home[0] == '/') {
    *base = home;
    levels->insert(levels->begin(), {".local", "state"});
  } else {
    return false;
  }
  return true;
}

// The folder `name` in `dir`, made 0700 first when `make`; never through a link, and
// refused unless it is this user's and no one else may write in it when `own`.
static int open_level(int dir, const std::string &name, bool make, bool own) {
  if (make && mkdirat(dir, name.c_str(), 0700) != 0 && errno != EEXIST) return -1;
  int fd = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || !own) return fd;
  if (fstat(fd, &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 022) != 0) {
    close(fd);
    errno = EPERM;
    return -1;
  }
  return fd;
}

// The working folder's own folder among the state folder's recovery files, made when
// `make`; -1 with errno set. Named by a hash of the working folder's real path: stable
// from start to start, and no path to be cut to a name's limit.
static int open_fallback(bool make) {
  std::string base;
  std::vector<std::string> levels;
  bool makeBase;
  char here[PATH_MAX];
  if (!state_levels(&base, &levels, &makeBase) || !getcwd(here, sizeof here)) {
    errno = ENOENT;
    return -1;
  }
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const char *c = here; *c; c++)
    hash = (hash ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
  char leaf[17];
  snprintf(leaf, sizeof leaf, "%016llx", static_cast<unsigned long long>(hash));
  levels.push_back(leaf);
  if (make && makeBase && mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) return -1;
  int dir = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (size_t i = 0; i < levels.size() && dir >= 0; i++) {
    // The last three: "tarnby-ed", "recovery" and the working folder's own.
    int next = open_level(dir, levels[i], make, i + 3 >= levels.size());
    int cause = errno;
    close(dir);
    errno = cause;
    dir = next;
  }
  return dir;
}

static void tell_recovery_failed(void *) {
  std::string root;
  std::vector<std::string> levels;
  bool makeBase;
  if (!state_levels(&root, &levels, &makeBase)) root = "~/.local/state";
  for (const std::string &level : levels) root += "/" + level;
  flush_console();
  fl_alert("Unsaved work cannot be kept for recovery in this folder (%s)\n"
           "nor in '%s' (%s).\nUntil the editor starts again, only a Save keeps it.",
           strerror(folderCause), root.c_str(), strerror(fallbackCause));
}

// A change the journal does not carry: the next turn writes a snapshot instead.
static void journal_gives_way() {
  snapshotDue = true;
  pending.clear();
}

// Heard from the map's listener list: a paint's, an undo's or a redo's cells, journalled
// at the end of the turn. Unneeded while no file is kept (the next snapshot has them).
static void note_changed_cells(const CellArea &cells) {
  if (ownFd < 0 || snapshotDue) return;
  if (recovery_cells_size(cells) > JOURNAL_SLACK)
    journal_gives_way();
  else
    append_recovery_cells(cells, &pending);
}

// A replaced map is the next snapshot's, whole.
static void note_map_replaced() {
  if (ownFd >= 0) journal_gives_way();
}

// Run by the toolkit once a turn of its event loop, before it draws.
static void keep_recovery_current(void *) {
  if (keptIn < 0 || givenUp) return;
  if (changeCount == 0) {
    if (ownFd >= 0) let_own_file_go(true);
    return;
  }
  bool compact = ownFd < 0 || snapshotDue || journalBytes > std::max(snapshotBytes, JOURNAL_SLACK);
  if (compact ? write_snapshot() : append_journal()) return;
  // The working folder failed: the state folder's is tried before the run gives up.
  if (keptIn == folder) {
    folderCause = errno;
    let_own_file_go(true);
    if (fallback < 0) fallback = open_fallback(true);
    if (fallback >= 0 && (keptIn = fallback, write_snapshot())) return;
  }
  fallbackCause = errno;
  givenUp = true;
  let_own_file_go(true);
  Fl::add_timeout(0.0, tell_recovery_failed);
}

void discard_recovery() { let_own_file_go(true); }

// ---- At start: the files of editors that ended ----

// The whole file open as `fd`, at most LARGEST_RECOVERY_FILE bytes; false with errno set.
static bool read_whole(int fd, off_t size, std::vector<unsigned char> *bytes) {
  if (size > LARGEST_RECOVERY_FILE) {
    errno = EFBIG;
    return false;
  }
  bytes->resize(static_cast<size_t>(size));
  size_t done = 0;
  while (done < bytes->size()) {
    ssize_t n = pread(fd, bytes->data() + done, bytes->size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0 ? (bytes->resize(done), true) : false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Renames a refused file in folder `dir` into plain sight there, never over another
// file, and says why.
static void set_aside(int dir, const std::string &name, const std::string &why) {
  std::string aside;
  bool moved = false;
  for (int tries = 0; tries < NAME_TRIES && !moved; tries++) {
    aside = REFUSED_PREFIX + random_letters();
    moved = renameat2(dir, name.c_str(), dir, aside.c_str(), RENAME_NOREPLACE) == 0;
    if (!moved && errno != EEXIST) break;
  }
  flush_console();
  if (moved)
    fl_alert("The recovery file '%s' could not be read: %s.\nIt was set aside as '%s'.",
             name.c_str(), why.c_str(), aside.c_str());
  else
    fl_alert("The recovery file '%s' could not be read: %s.\nIt was left where it is.",
             name.c_str(), why.c_str());
}

// The answers in the toolkit's order: Escape gives the first, Enter the second.
enum RecoveryAnswer { LATER = 0, RECOVER = 1, DISCARD = 2 };

static RecoveryAnswer ask_about(const RecoveredLevel &level, const struct stat &st) {
  char when[64];
  strftime(when, sizeof when, "%Y-%m-%d %H:%M", localtime(&st.st_mtime));
  std::string what = level.texts.path.empty() ? "a level without a name"
                                              : "'" + level.texts.path + "'";
  std::string notes;
  if (level.bytesIgnored > 0)
    notes += "\nIts last " + std::to_string(level.bytesIgnored) +
             " bytes were cut off; the work before them is recovered.";
  if (ownFd >= 0) notes += "\nThe level recovered before stays kept for the next start.";
  flush_console();
  return static_cast<RecoveryAnswer>(
      fl_choice("An editor that ended left unsaved work here: %s, %d x %d cells, "
                "last changed %s.%s\nRecover it? Later keeps it for the next start.",
                "Later", "Recover", "Discard", what.c_str(), level.width, level.height, when,
                notes.c_str()));
}

static int take_unheld_file(int dir, const std::string &name, struct stat *st);

// Offers the recovery file `name` in folder `dir` if it is this user's and no running
// editor holds it.
static void offer(int dir, const std::string &name) {
  struct stat st;
  // The lock is held until the answer, so that two starts never offer one file.
  int fd = take_unheld_file(dir, name, &st);
  if (fd < 0) return;
  std::vector<unsigned char> bytes;
  RecoveredLevel level;
  std::string why;
  if (!read_whole(fd, st.st_size, &bytes))
    why = strerror(errno);
  else
    read_recovery(bytes.data(), bytes.size(), RECOVERY_MAX_CELLS, &level, &why);
  std::vector<unsigned char>().swap(bytes);
  if (!why.empty()) {
    set_aside(dir, name, why);
    close(fd);
    return;
  }
  switch (ask_about(level, st)) {
    case RECOVER:
      // A level recovered before keeps its file for a later start.
      let_own_file_go(false);
      if (!adopt_recovered_level(level)) {
        flush_console();
        fl_alert("The level of '%s' is too large to recover now; it is kept for a later start.",
                 name.c_str());
        break;
      }
      // The old file goes only once this editor's own file holds the level.
      keep_recovery_current(nullptr);
      if (ownFd >= 0 && name_leads_to(dir, name, fd)) unlinkat(dir, name.c_str(), 0);
      break;
    case DISCARD:
      if (name_leads_to(dir, name, fd)) unlinkat(dir, name.c_str(), 0);
      break;
    case LATER:
    default:
      break;
  }
  close(fd);
}

// Whether `name` in folder `dir` is a file of this user's that no running editor holds:
// the lock is taken into `fd`, open on it; -1 otherwise.
static int take_unheld_file(int dir, const std::string &name, struct stat *st) {
  int fd = openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode) || st->st_uid != geteuid() ||
      flock(fd, LOCK_EX | LOCK_NB) != 0 || !name_leads_to(dir, name, fd)) {
    close(fd);
    return -1;
  }
  return fd;
}

// The names in folder `dir` that begin with `prefix`, in a fixed order.
static std::vector<std::string> names_beginning(int dir, const char *prefix) {
  std::vector<std::string> names;
  int listing = dup(dir);
  DIR *listed = listing < 0 ? nullptr : fdopendir(listing);
  if (!listed) {
    if (listing >= 0) close(listing);
    return names;
  }
  // The copy shares the folder descriptor's place in the listing: start from the top.
  rewinddir(listed);
  while (dirent *entry = readdir(listed))
    if (strncmp(entry->d_name, prefix, strlen(prefix)) == 0)
      names.push_back(entry->d_name);
  closedir(listed);
  std::sort(names.begin(), names.end());
  return names;
}

// Offers the files that editors which ended left in folder `dir`.
static void offer_files_in(int dir) {
  // Left by an editor killed while it compacted: the file it was replacing is whole.
  const std::string unfinished = std::string(".") + UNFINISHED_NAME + UNFINISHED_SAVE_MARK;
  for (const std::string &name : names_beginning(dir, unfinished.c_str())) {
    struct stat st;
    int fd = take_unheld_file(dir, name, &st);
    if (fd < 0) continue;
    unlinkat(dir, name.c_str(), 0);
    close(fd);
  }
  for (const std::string &name : names_beginning(dir, RECOVERY_FILE_PREFIX)) offer(dir, name);
}

void start_recovery() {
  if (folder < 0) folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  keptIn = folder;
  if (listening < 0) listening = listen_to_map({note_changed_cells, note_map_replaced});
  offer_files_in(folder);
  // Only looked for: a start that finds none makes none.
  if (fallback < 0) fallback = open_fallback(false);
  if (fallback >= 0) offer_files_in(fallback);
  if (!Fl::has_check(keep_recovery_current)) Fl::add_check(keep_recovery_current);
}

void stop_recovery() {
  let_own_file_go(true);
  Fl::remove_check(keep_recovery_current);
  stop_listening_to_map(listening);
  listening = -1;
}
