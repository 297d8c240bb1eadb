// The recovery store's files, each reached by descriptor from the store's own folder,
// which only this user can enter.
#include "level/recovery_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "files/folder.h"
#include "files/regular_file.h"
#include "files/replace_file.h"

// A file refused at start is renamed to this, where no start offers it.
static const char REFUSED_PREFIX[] = "refused-";

namespace {

// Closes `fd` keeping errno; returns -1.
int close_keeping_errno(int fd) {
  int cause = errno;
  if (fd >= 0) close(fd);
  errno = cause;
  return -1;
}

// The folder `name` in `dir`, `dir` closed on the way: the step from one level to the next.
int step_into(int dir, const char *name, bool make, mode_t refusedBits) {
  if (dir < 0) return -1;
  int next = open_private_folder(dir, name, make, refusedBits);
  close_keeping_errno(dir);
  return next;
}

// A base the user keeps may be readable by others (many homes' ~/.local/state is 0755);
// no one else may write in it. The levels the editor makes are its own alone.
const mode_t BASE_REFUSED_BITS = 022;

// The state folder, open: $XDG_STATE_HOME itself, never through a link at its last
// step, or ~/.local/state; its path in `path`.
int open_state_folder(bool make, std::string *path) {
  const char *state = getenv("XDG_STATE_HOME"), *home = getenv("HOME");
  if (state && state[0] == '/') {
    int fd = open_private_folder(AT_FDCWD, state, make, BASE_REFUSED_BITS);
    if (fd >= 0) {
      *path = state;
      return fd;
    }
  }
  if (!home || home[0] != '/') {
    errno = ENOENT;
    return -1;
  }
  int fd = open(home, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  fd = step_into(fd, ".local", make, BASE_REFUSED_BITS);
  fd = step_into(fd, "state", make, BASE_REFUSED_BITS);
  if (fd >= 0) *path = std::string(home) + "/.local/state";
  return fd;
}

// Whether `name` in folder `dir` is still the file open as `fd`.
bool name_leads_to(int dir, const std::string &name, int fd) {
  struct stat named, open;
  return fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &open) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// The file `name` in `dir` open and locked, when it is trusted and no
// running editor holds it; -1 otherwise. Looked at before it is opened, so that nothing
// but a trusted file is opened (no FIFO waited on, no other user's file read), and again
// once open, so that nothing swapped in between passes.
int take_trusted_file(int dir, const std::string &name, struct stat *st) {
  if (fstatat(dir, name.c_str(), st, AT_SYMLINK_NOFOLLOW) != 0 || !trusted_recovery_file(*st))
    return -1;
  // Writable where it may be, so that a recovered file can go on as the editor's own.
  const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = openat(dir, name.c_str(), O_RDWR | flags);
  if (fd < 0) fd = openat(dir, name.c_str(), O_RDONLY | flags);
  if (fd < 0) return -1;
  if (fstat(fd, st) != 0 || !trusted_recovery_file(*st) || flock(fd, LOCK_EX | LOCK_NB) != 0 ||
      !name_leads_to(dir, name, fd))
    return close_keeping_errno(fd);
  return fd;
}

// Whether the texts differ from those last written; compared in place, since every
// keep asks.
bool texts_moved(const RecoveryStore &store, const char *path, const char *comments,
                 const LevelFileFacts &file) {
  const LevelFileFacts &f = store.writtenTexts.file;
  return store.writtenTexts.path != path || store.writtenTexts.comments != comments ||
         !same_level_file(f, file) || f.columns != file.columns || f.rows != file.rows;
}

RecoveryTexts texts_of(const char *path, const char *comments, const LevelFileFacts &file) {
  RecoveryTexts texts = {path, comments, file, ""};
  std::string target;
  if (path[0] && find_save_target(path, &target) && target.size() <= RECOVERY_TARGET_MAX)
    texts.target = target;
  return texts;
}

// A new file in the store, locked, under a snapshot's passing name; -1 with errno set.
int create_snapshot_file(const RecoveryStore &store, std::string *name) {
  int fd = -1;
  place_under_fresh_name(
      RECOVERY_SNAPSHOT_PREFIX,
      [&](const std::string &candidate) {
        fd = openat(store.folder, candidate.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        return fd >= 0;
      },
      name);
  // Locked before it takes a recovery file's name. A file system without flock gives
  // no lock, and the file is kept all the same.
  if (fd >= 0) flock(fd, LOCK_EX | LOCK_NB);
  return fd;
}

// Gives the whole snapshot file `fd`, named `temp`, this editor's name (the first time
// a fresh one) in place of the file it had; `snapshot` of its bytes are the snapshot,
// the rest journal. False with errno set, the file and its name gone, when it cannot.
bool place_snapshot(RecoveryStore &store, int fd, const std::string &temp, size_t snapshot,
                    size_t whole) {
  std::string name = store.ownName;
  bool placed = store.ownFd >= 0
                    ? renameat(store.folder, temp.c_str(), store.folder, name.c_str()) == 0
                    : rename_under_fresh_name(store.folder, temp.c_str(), store.folder,
                                              RECOVERY_FILE_PREFIX, &name);
  if (!placed) {
    unlinkat(store.folder, temp.c_str(), 0);
    close_keeping_errno(fd);
    return false;
  }
  if (store.ownFd >= 0) close(store.ownFd);
  store.ownFd = fd;
  store.ownName = name;
  store.snapshotBytes = snapshot;
  store.wholeBytes = whole;
  return true;
}

// What a snapshot taken now holds besides the cells; the records before it go.
void note_snapshot_taken(RecoveryStore &store, const RecoveryTexts &texts) {
  store.pending.clear();
  store.snapshotDue = false;
  store.writtenViewRow = levelMap.viewRow;
  store.writtenViewColumn = levelMap.viewColumn;
  store.writtenTexts = texts;
  store.fileGrid = levelMap.graphicGrid;
  store.blankGrid = nullptr;
}

// Throws away the snapshot a child is writing, if any.
void drop_writer(RecoveryStore &store) {
  cancel_forked_write(&store.writer);
  if (store.writerFd >= 0) {
    unlinkat(store.folder, store.writerName.c_str(), 0);
    close(store.writerFd);
  }
  store.writerFd = -1;
  store.writerName.clear();
  store.kept.clear();
}

// A snapshot of the level now, written in the keep, in a new file that takes the
// editor's name only once it is whole: a map New made costs a few bytes and the cells
// changed since, any other a pass over its cells. A file that replaces another is on
// the disk before it takes its name; a first one is synced as the journal is.
bool write_snapshot(RecoveryStore &store, const char *path, const char *comments,
                    const LevelFileFacts &file) {
  RecoveryTexts texts = texts_of(path, comments, file);
  std::string bytes;
  const bool blank = levelMap.graphicGrid == store.blankGrid;
  if (blank)
    append_recovery_blank_snapshot(texts, &bytes);
  else
    append_recovery_snapshot(texts, &bytes);
  const size_t snapshot = bytes.size();
  if (blank) bytes += store.pending;
  drop_writer(store);
  std::string temp;
  int fd = create_snapshot_file(store, &temp);
  if (fd < 0) return false;
  if (!write_all(fd, bytes.data(), bytes.size()) || (store.ownFd >= 0 && fdatasync(fd) != 0)) {
    unlinkat(store.folder, temp.c_str(), 0);
    close_keeping_errno(fd);
    return false;
  }
  if (!place_snapshot(store, fd, temp, snapshot, bytes.size())) return false;
  note_snapshot_taken(store, texts);
  return true;
}

// The child's work: the snapshot of its image of the map and the texts last written.
bool write_snapshot_of_image(int fd, void *store) {
  std::string bytes;
  append_recovery_snapshot(static_cast<RecoveryStore *>(store)->writtenTexts, &bytes);
  return write_all(fd, bytes.data(), bytes.size());
}

// Starts a child writing a snapshot of the level as it stands, the journal written up
// to now; false with errno set when it cannot start.
bool start_writer(RecoveryStore &store) {
  note_snapshot_taken(store, store.writtenTexts);
  store.writerFd = create_snapshot_file(store, &store.writerName);
  if (store.writerFd < 0) return false;
  if (start_forked_write(store.writerFd, write_snapshot_of_image, &store, &store.writer))
    return true;
  int cause = errno;
  drop_writer(store);
  errno = cause;
  return false;
}

// Once the child is done, its snapshot with the journal kept since takes this editor's
// name; `wait`: it is waited for first (WRITER_WAIT_SECONDS at most). A child that failed
// is dropped, and a later keep starts another. False with errno set when the whole file
// could not be placed.
const double WRITER_WAIT_SECONDS = 30;

bool take_written_snapshot(RecoveryStore &store, bool wait) {
  if (store.writerFd < 0) return true;
  const ForkedWriteState state = wait ? finish_forked_write(&store.writer, WRITER_WAIT_SECONDS)
                                      : poll_forked_write(&store.writer);
  if (state == FORKED_WRITE_RUNNING) return true;
  if (state != FORKED_WRITE_DONE) {
    drop_writer(store);
    return true;
  }
  const int fd = store.writerFd;
  const std::string temp = store.writerName, journal = store.kept;
  store.writerFd = -1;
  store.writerName.clear();
  store.kept.clear();
  // The child's writes moved the offset the two share: the journal follows them.
  const off_t snapshot = lseek(fd, 0, SEEK_CUR);
  if (snapshot < 0 || !write_all(fd, journal.data(), journal.size())) {
    unlinkat(store.folder, temp.c_str(), 0);
    close_keeping_errno(fd);
    return false;
  }
  return place_snapshot(store, fd, temp, static_cast<size_t>(snapshot),
                        static_cast<size_t>(snapshot) + journal.size());
}

// Gives the own file a fresh name beginning with `prefix`, never over another file;
// false with errno set, the file keeping its name, when none could be had.
bool rename_own_file(RecoveryStore &store, const char *prefix, bool saved) {
  std::string name;
  if (!rename_under_fresh_name(store.folder, store.ownName.c_str(), store.folder, prefix, &name))
    return false;
  store.ownName = name;
  store.saved = saved;
  return true;
}

// Closes the own file and the snapshot being written for it; `remove` takes it off the
// disk. The records not yet written stay.
void close_own_file(RecoveryStore &store, bool remove) {
  drop_writer(store);
  if (store.ownFd >= 0) {
    if (remove && name_leads_to(store.folder, store.ownName, store.ownFd))
      unlinkat(store.folder, store.ownName.c_str(), 0);
    close(store.ownFd);
  }
  store.ownFd = -1;
  store.ownName.clear();
  store.saved = false;
  store.wholeBytes = store.snapshotBytes = 0;
}

// The changes since the last keep appended: the cells, and the view origin and the
// texts when they moved. A write the disk took only part of is cut off again, so
// that the file ends at a whole record.
bool append_journal(RecoveryStore &store, const char *path, const char *comments,
                    const LevelFileFacts &file) {
  if (levelMap.viewRow != store.writtenViewRow || levelMap.viewColumn != store.writtenViewColumn) {
    append_recovery_view(&store.pending);
    store.writtenViewRow = levelMap.viewRow;
    store.writtenViewColumn = levelMap.viewColumn;
  }
  if (texts_moved(store, path, comments, file)) {
    store.writtenTexts = texts_of(path, comments, file);
    append_recovery_texts(store.writtenTexts, &store.pending);
  }
  if (store.pending.empty()) return true;
  if (!write_all(store.ownFd, store.pending.data(), store.pending.size())) {
    int cause = errno;
    if (ftruncate(store.ownFd, static_cast<off_t>(store.wholeBytes)) == 0)
      lseek(store.ownFd, static_cast<off_t>(store.wholeBytes), SEEK_SET);
    errno = cause;
    return false;
  }
  store.wholeBytes += store.pending.size();
  if (store.writerFd >= 0) store.kept += store.pending;
  store.pending.clear();
  return true;
}

// The keep's work, which may throw bad_alloc.
bool keep_file_current(RecoveryStore &store, const char *path, const char *comments,
                       const LevelFileFacts &file) {
  if (!take_written_snapshot(store, false)) return false;
  // The file of a map since replaced (New, Open) holds another level; the records since
  // are the new map's.
  if (store.ownFd >= 0 && levelMap.graphicGrid != store.fileGrid) close_own_file(store, true);
  if (store.ownFd >= 0 && store.saved && !rename_own_file(store, RECOVERY_FILE_PREFIX, false))
    return false;
  const bool small = static_cast<size_t>(levelMap.width) * levelMap.height <= RECOVERY_SMALL_MAP_CELLS;
  if (store.ownFd < 0 || store.snapshotDue) {
    // The view shows these changes already: a first file of a large map that New did
    // not make waits for its child, the one case where a keep waits for a snapshot.
    if (store.snapshotDue || small || levelMap.graphicGrid == store.blankGrid)
      return write_snapshot(store, path, comments, file);
    store.writtenTexts = texts_of(path, comments, file);
    // A child that cannot be had leaves the pass over the cells to the keep.
    if (store.writerFd < 0 && !start_writer(store)) return write_snapshot(store, path, comments, file);
    if (!take_written_snapshot(store, true)) return false;
    return store.ownFd >= 0 ? append_journal(store, path, comments, file)
                            : write_snapshot(store, path, comments, file);
  }
  if (!append_journal(store, path, comments, file)) return false;
  const size_t journal = store.wholeBytes - store.snapshotBytes;
  if (journal <= std::max(store.snapshotBytes, RECOVERY_JOURNAL_SLACK) || store.writerFd >= 0)
    return true;
  return (!small && start_writer(store)) || write_snapshot(store, path, comments, file);
}

}  // namespace

std::string recovery_state_folder() {
  const char *state = getenv("XDG_STATE_HOME"), *home = getenv("HOME");
  if (state && state[0] == '/') return state;
  if (home && home[0] == '/') return std::string(home) + "/.local/state";
  return "";
}

std::string recovery_folder_name(const std::string &realPath) {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a: stable from start to start
  for (unsigned char c : realPath) hash = (hash ^ c) * 1099511628211ull;
  char leaf[17];
  snprintf(leaf, sizeof leaf, "%016llx", static_cast<unsigned long long>(hash));
  return leaf;
}

bool open_recovery_store(RecoveryStore &store, bool make) {
  char here[PATH_MAX];
  if (!getcwd(here, sizeof here)) return false;
  std::string base;
  int fd = open_state_folder(make, &base);
  const std::string leaf = recovery_folder_name(here);
  for (const char *level : {"tarnby-ed", "recovery", leaf.c_str()}) fd = step_into(fd, level, make, 077);
  if (fd < 0) return false;
  store.folder = fd;
  store.where = base + "/tarnby-ed/recovery/" + leaf;
  return true;
}

void close_recovery_store(RecoveryStore &store) {
  let_recovery_file_go(store, false);
  if (store.folder >= 0) close(store.folder);
  store.folder = -1;
  store.where.clear();
}

void note_recovery_cells(RecoveryStore &store, const CellArea &cells) {
  // Kept while there is no file too: they follow a blank snapshot, or the next snapshot
  // holds them.
  if (store.snapshotDue) return;
  try {
    if (recovery_cells_size(cells) <= RECOVERY_JOURNAL_SLACK) {
      append_recovery_cells(cells, &store.pending);
      return;
    }
  } catch (const std::bad_alloc &) {
  }
  // Too many cells for a record, or no memory for it: the next keep writes a snapshot.
  store.snapshotDue = true;
  store.pending.clear();
}

void note_recovery_map_replaced(RecoveryStore &store) {
  if (store.ownFd < 0) return;
  store.snapshotDue = true;
  store.pending.clear();
}

void note_recovery_blank_map(RecoveryStore &store) {
  // What was journaled before belongs to a level that is gone.
  store.pending.clear();
  store.snapshotDue = false;
  store.blankGrid = levelMap.graphicGrid;
}

bool keep_recovery_file(RecoveryStore &store, const char *path, const char *comments,
                        const LevelFileFacts &file) {
  try {
    if (keep_file_current(store, path, comments, file)) return true;
  } catch (const std::bad_alloc &) {
    // A snapshot's bytes are made in memory first; without room for them the file
    // stays as it was.
    errno = ENOMEM;
  }
  // What the failed write held is in no file: only a snapshot brings the file up again.
  int cause = errno;
  store.snapshotDue = true;
  store.pending.clear();
  errno = cause;
  return false;
}

bool recovery_snapshot_running(const RecoveryStore &store) { return store.writerFd >= 0; }

bool keep_saved_recovery_file(RecoveryStore &store) {
  return take_written_snapshot(store, false) &&
         (store.ownFd < 0 || store.saved || rename_own_file(store, RECOVERY_SAVED_PREFIX, true));
}

void sync_recovery_file(const RecoveryStore &store) {
  const int file = store.ownFd >= 0 ? fcntl(store.ownFd, F_DUPFD_CLOEXEC, 0) : -1;
  const int folder = store.folder >= 0 ? fcntl(store.folder, F_DUPFD_CLOEXEC, 0) : -1;
  // A folder that cannot be synced leaves the names to the file system's own
  // writeback, and the file is kept all the same.
  auto sync = [file, folder] {
    if (file >= 0) fdatasync(file), close(file);
    if (folder >= 0) fsync(folder), close(folder);
  };
  try {
    std::thread(sync).detach();
  } catch (const std::system_error &) {
    sync();
  }
}

void let_recovery_file_go(RecoveryStore &store, bool remove) {
  close_own_file(store, remove);
  // With the records gone, a blank snapshot would lose the cells they held.
  store.pending.clear();
  store.blankGrid = nullptr;
  store.snapshotDue = false;
}

bool trusted_recovery_file(const struct stat &st) {
  return S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0 &&
         st.st_nlink == 1;
}

void adopt_old_recovery_files(RecoveryStore &store, int working) {
  for (const std::string &name : names_with_prefix(working, RECOVERY_FILE_PREFIX)) {
    struct stat st;
    int fd = take_trusted_file(working, name, &st);
    if (fd < 0) continue;
    std::string moved;
    if (store.folder >= 0 || open_recovery_store(store, true)) {
      if (rename_under_fresh_name(working, name.c_str(), store.folder, RECOVERY_FILE_PREFIX,
                                  &moved)) {
        // Another user of the folder may have put another file at the name after it was
        // looked at: that one goes back, and is never offered.
        if (!name_leads_to(store.folder, moved, fd))
          renameat2(store.folder, moved.c_str(), working, name.c_str(), RENAME_NOREPLACE);
      } else if (errno == EXDEV) {
        // Another file system: a copy of the store's own, then the old name goes.
        std::string bytes;
        int copy = -1;
        bool copied = read_descriptor(fd, LARGEST_RECOVERY_FILE, bytes) &&
                      place_under_fresh_name(
                          RECOVERY_FILE_PREFIX,
                          [&](const std::string &candidate) {
                            copy = openat(store.folder, candidate.c_str(),
                                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                          0600);
                            return copy >= 0;
                          },
                          &moved) &&
                      write_all(copy, bytes.data(), bytes.size()) && fdatasync(copy) == 0;
        if (copy >= 0) close(copy);
        if (copied && name_leads_to(working, name, fd)) unlinkat(working, name.c_str(), 0);
        else if (!moved.empty()) unlinkat(store.folder, moved.c_str(), 0);
      }
    }
    close(fd);
  }
}

std::vector<std::string> recovery_file_names(const RecoveryStore &store) {
  if (store.folder < 0) return {};
  // Left by an editor killed while it wrote a snapshot (the file it was to replace is
  // whole, or there was none yet), or while its level was saved.
  for (const char *prefix : {RECOVERY_SNAPSHOT_PREFIX, RECOVERY_SAVED_PREFIX})
    for (const std::string &name : names_with_prefix(store.folder, prefix)) {
      struct stat st;
      int fd = take_trusted_file(store.folder, name, &st);
      if (fd < 0) continue;
      unlinkat(store.folder, name.c_str(), 0);
      close(fd);
    }
  return names_with_prefix(store.folder, RECOVERY_FILE_PREFIX);
}

bool hold_recovery_file(const RecoveryStore &store, const std::string &name,
                        HeldRecoveryFile *held) {
  *held = HeldRecoveryFile();
  held->fd = take_trusted_file(store.folder, name, &held->st);
  if (held->fd < 0) return false;
  held->name = name;
  if (!read_descriptor(held->fd, LARGEST_RECOVERY_FILE, held->bytes))
    held->why = strerror(errno);
  else
    read_recovery_header(reinterpret_cast<const unsigned char *>(held->bytes.data()),
                         held->bytes.size(), INT_MAX, &held->header, &held->why);
  return true;
}

void release_recovery_file(HeldRecoveryFile *held) {
  if (held->fd >= 0) close(held->fd);
  *held = HeldRecoveryFile();
}

bool recovery_catalogue_changed(const RecoveryHeader &header) {
  return header.charactersKept && header.fingerprint != tileCatalogue.fingerprint;
}

bool build_recovered_map(const HeldRecoveryFile &held, LevelMap &map) {
  LevelMap built = {};
  if (!create_map(built, held.header.width, held.header.height)) return false;
  build_recovered_cells(reinterpret_cast<const unsigned char *>(held.bytes.data()), held.header,
                        built, recovery_catalogue_changed(held.header));
  built.viewRow = held.header.viewRow;
  built.viewColumn = held.header.viewColumn;
  delete[] map.graphicGrid;
  delete[] map.entryGrid;
  map = built;
  return true;
}

bool adopt_recovered_file(RecoveryStore &store, HeldRecoveryFile *held) {
  const off_t whole = static_cast<off_t>(held->header.wholeBytes);
  if (store.ownFd >= 0 || (fcntl(held->fd, F_GETFL) & O_ACCMODE) != O_RDWR ||
      !name_leads_to(store.folder, held->name, held->fd) || ftruncate(held->fd, whole) != 0 ||
      lseek(held->fd, whole, SEEK_SET) != whole)
    return false;
  store.ownFd = held->fd;
  store.ownName = held->name;
  store.saved = false;
  note_snapshot_taken(store, held->header.texts);
  // Its journal counts whole: a fresh snapshot follows once it passes the slack.
  store.snapshotBytes = 0;
  store.wholeBytes = held->header.wholeBytes;
  held->fd = -1;
  return true;
}

bool set_aside_recovery_file(const RecoveryStore &store, const HeldRecoveryFile &held,
                             std::string *aside) {
  if (!name_leads_to(store.folder, held.name, held.fd)) {
    errno = ENOENT;
    return false;
  }
  return rename_under_fresh_name(store.folder, held.name.c_str(), store.folder, REFUSED_PREFIX,
                                 aside);
}

void remove_recovery_file(const RecoveryStore &store, const HeldRecoveryFile &held) {
  if (name_leads_to(store.folder, held.name, held.fd)) unlinkat(store.folder, held.name.c_str(), 0);
}
