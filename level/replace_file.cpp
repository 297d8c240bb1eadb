// Replacing a file whole and durably: a temporary file in the target's folder, every
// write checked, fsync, the old file's mode and owner, rename, fsync of the folder.
// The temporary file has one fixed name a target, locked while a save writes it.
#include "level/replace_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

const char UNFINISHED_SAVE_SUFFIX[] = ".unfinished-save";

const int MAX_LINKS = 40;       // as the kernel's own limit on a path's links
const int MAX_OPEN_TRIES = 100;  // other saves of the same file that may come between

bool write_all(int fd, const void *bytes, size_t count) {
  const char *next = static_cast<const char *>(bytes);
  while (count > 0) {
    ssize_t w = write(fd, next, count);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return false;
    if (w == 0) {               // no progress and no reason: a full disk says ENOSPC
      errno = ENOSPC;
      return false;
    }
    next += w;
    count -= static_cast<size_t>(w);
  }
  return true;
}

namespace {

// The folder part of `path` with its slash ("" for a bare name), and the name after it.
std::string folder_part(const std::string &path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string name_part(const std::string &path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path `path` leads to once the links at its end are followed (a relative link
// counts from the link's folder); a name that does not exist ends the chain, so a
// dangling link leads to the file it names. False with errno set when a link cannot
// be read or the chain is longer than MAX_LINKS.
bool follow_links(std::string path, std::string *real) {
  for (int links = 0; links <= MAX_LINKS; links++) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) return false;
      *real = path;
      return true;
    }
    if (!S_ISLNK(st.st_mode)) {
      *real = path;
      return true;
    }
    char text[PATH_MAX];
    ssize_t n = readlink(path.c_str(), text, sizeof text - 1);
    if (n <= 0) {
      if (n == 0) errno = ENOENT;
      return false;
    }
    std::string next(text, static_cast<size_t>(n));
    path = next[0] == '/' ? next : folder_part(path) + next;
  }
  errno = ELOOP;
  return false;
}

// Names too long for the file system's limit are cut, so that every target has one.
std::string unfinished_save_path(const std::string &target) {
  std::string name = name_part(target);
  size_t room = NAME_MAX - 1 - (sizeof UNFINISHED_SAVE_SUFFIX - 1);
  if (name.size() > room) name.resize(room);
  return folder_part(target) + "." + name + UNFINISHED_SAVE_SUFFIX;
}

bool same_file(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens `temp` emptied and locked for this save. Another save of the same target holds
// the lock until its rename: this one waits, then opens the name afresh if it now leads
// to that save's finished file. A leftover of another user's killed save that this
// process may not open is removed first. -1 with errno set on failure.
int open_unfinished_save(const std::string &temp) {
  for (int tries = 0; tries < MAX_OPEN_TRIES; tries++) {
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      int cause = errno;
      if (cause == EACCES && unlink(temp.c_str()) == 0) continue;
      errno = cause;
      return -1;
    }
    // A file system without flock gives no lock, and the save goes on without one.
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat held, named;
    bool nameExists = fstat(fd, &held) == 0 && lstat(temp.c_str(), &named) == 0;
    if (nameExists && same_file(held, named)) {
      if (S_ISREG(held.st_mode) && ftruncate(fd, 0) == 0) return fd;
      int cause = S_ISREG(held.st_mode) ? errno : EEXIST;
      close(fd);
      errno = cause;
      return -1;
    }
    int cause = errno;
    close(fd);
    // Renamed or removed by the save that held it: open the name afresh.
    if (!nameExists && cause != ENOENT) {
      errno = cause;
      return -1;
    }
  }
  errno = EBUSY;
  return -1;
}

// The old file's owner and group where this process may set them (a member of the
// group may keep at least the group), then its permission bits; those of a new file
// are 0666 less the umask. The owner comes first: a change of owner clears set-id bits.
bool take_old_attributes(int fd, bool existed, const struct stat &old) {
  if (!existed) {
    mode_t mask = umask(0);
    umask(mask);
    return fchmod(fd, 0666 & ~mask) == 0;
  }
  if (fchown(fd, old.st_uid, old.st_gid) != 0) {
    if (errno != EPERM) return false;
    if (fchown(fd, (uid_t)-1, old.st_gid) != 0 && errno != EPERM) return false;
  }
  return fchmod(fd, old.st_mode & 07777) == 0;
}

// Makes the rename in `folder` durable. A folder this process may not read, and a file
// system that cannot sync folders, leave nothing to do.
bool sync_folder(const std::string &folder) {
  int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno == EACCES;
  bool synced = fsync(fd) == 0 || errno == EINVAL;
  int cause = errno;
  close(fd);
  errno = cause;
  return synced;
}

}  // namespace

bool replace_file(const char *path, const std::function<bool(int fd)> &write_content) {
  std::string target;
  if (!follow_links(path, &target)) return false;
  struct stat old;
  bool existed = stat(target.c_str(), &old) == 0;
  // A rename over a device or a FIFO would put a plain file in its place (a level last
  // opened through a link to /dev/zero keeps that path); a folder cannot be replaced.
  if (existed && !S_ISREG(old.st_mode)) {
    errno = S_ISDIR(old.st_mode) ? EISDIR : ENODEV;
    return false;
  }
  std::string temp = unfinished_save_path(target);
  int fd = open_unfinished_save(temp);
  if (fd < 0) return false;
  // The lock is held until the rename is made, so the descriptor closes only after it.
  bool renamed = take_old_attributes(fd, existed, old) && write_content(fd) && fsync(fd) == 0 &&
                 rename(temp.c_str(), target.c_str()) == 0;
  int cause = errno;
  if (!renamed) unlink(temp.c_str());
  close(fd);
  if (!renamed) {
    errno = cause;
    return false;
  }
  return sync_folder(folder_part(target));
}
