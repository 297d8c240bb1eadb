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

// The file `name` in `dir` open for reading and locked, when it is trusted and no
// running editor holds it; -1 otherwise. Looked at before it is opened, so that nothing
// but a trusted file is opened (no FIFO waited on, no other user's file read), and again
// once open, so that nothing swapped in between passes.
int take_trusted_file(int dir, const std::string &name, struct stat *st) {
  if (fstatat(dir, name.c_str(), st, AT_SYMLINK_NOFOLLOW) != 0 || !trusted_recovery_file(*st))
    return -1;
  int fd = openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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

// A snapshot of the level now, in a new file that takes the editor's name (the first
// time a fresh one) only once it is whole and on the disk.
bool write_snapshot(RecoveryStore &store, const char *path, const char *comments,
                    const LevelFileFacts &file) {
  RecoveryTexts texts = texts_of(path, comments, file);
  std::string bytes;
  append_recovery_snapshot(texts, &bytes);
  std::string temp;
  int fd = create_snapshot_file(store, &temp);
  if (fd < 0) return false;
  std::string name = store.ownName;
  bool placed = write_all(fd, bytes.data(), bytes.size()) && fdatasync(fd) == 0 &&
                (store.ownFd >= 0
                     ? renameat(store.folder, temp.c_str(), store.folder, name.c_str()) == 0
                     : rename_under_fresh_name(store.folder, temp.c_str(), store.folder,
                                               RECOVERY_FILE_PREFIX, &name));
  if (!placed) {
    int cause = errno;
    unlinkat(store.folder, temp.c_str(), 0);
    close(fd);
    errno = cause;
    return false;
  }
  // The new name on the disk too; a folder that cannot be synced leaves it to the file
  // system's own writeback, and the file is kept all the same.
  fsync(store.folder);
  if (store.ownFd >= 0) close(store.ownFd);
  store.ownFd = fd;
  store.ownName = name;
  store.pending.clear();
  store.snapshotDue = false;
  store.snapshotBytes = store.wholeBytes = bytes.size();
  store.writtenViewRow = levelMap.viewRow;
  store.writtenViewColumn = levelMap.viewColumn;
  store.writtenTexts = texts;
  return true;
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
  store.pending.clear();
  return true;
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
  if (store.ownFd < 0 || store.snapshotDue) return;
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

bool keep_recovery_file(RecoveryStore &store, const char *path, const char *comments,
                        const LevelFileFacts &file) {
  const size_t journal = store.wholeBytes - store.snapshotBytes;
  const bool compact = store.ownFd < 0 || store.snapshotDue ||
                       journal > std::max(store.snapshotBytes, RECOVERY_JOURNAL_SLACK);
  try {
    if (compact ? write_snapshot(store, path, comments, file)
                : append_journal(store, path, comments, file))
      return true;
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

void sync_recovery_file(const RecoveryStore &store) {
  if (store.ownFd >= 0) fdatasync(store.ownFd);
}

void let_recovery_file_go(RecoveryStore &store, bool remove) {
  if (store.ownFd >= 0) {
    if (remove && name_leads_to(store.folder, store.ownName, store.ownFd))
      unlinkat(store.folder, store.ownName.c_str(), 0);
    close(store.ownFd);
  }
  store.ownFd = -1;
  store.ownName.clear();
  store.pending.clear();
  store.snapshotDue = false;
  store.wholeBytes = store.snapshotBytes = 0;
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
  // Left by an editor killed while it wrote a snapshot: the file it was to replace is
  // whole, or there was none yet.
  for (const std::string &name : names_with_prefix(store.folder, RECOVERY_SNAPSHOT_PREFIX)) {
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
