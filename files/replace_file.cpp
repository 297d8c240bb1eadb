// Replacing a file whole and durably, safely in folders that other users may write to.
// Every step works relative to one descriptor of the target's folder, found by walking
// the path a component at a time and following its links as the kernel's shared-folder
// rule allows. The content goes into a new inode of this save's own: unnamed (O_TMPFILE)
// where the file system has that, else a new file of a random name; it is synced, given
// the old file's mode and owner, linked into place, and the folder synced.
#include "files/replace_file.h"

#include "files/folder.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

const char UNFINISHED_SAVE_MARK[] = ".unfinished-save.";

const char *save_error_text(int error) {
  if (error == LINK_NOT_FOLLOWED)
    return "A link owned by another user in a shared folder is not followed";
  return strerror(error);
}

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

const int MAX_LINKS = 40;       // as the kernel's own limit on a path's links
// A leftover of a killed save older than this is no running save's: a save writes or
// syncs its file all the time until its rename, and no level takes an hour to save.
const time_t LEFTOVER_SECONDS = 3600;

// A descriptor closed on every way out, errno kept.
struct Descriptor {
  int fd = -1;
  explicit Descriptor(int opened = -1) : fd(opened) {}
  ~Descriptor() { reset(-1); }
  void reset(int opened) {
    int cause = errno;
    if (fd >= 0) close(fd);
    fd = opened;
    errno = cause;
  }
  Descriptor(const Descriptor &) = delete;
  Descriptor &operator=(const Descriptor &) = delete;
};

// Where a save writes: the folder (an O_PATH descriptor), the name in it, and the file
// that name holds now, if any.
struct Target {
  Descriptor folder;
  std::string name;
  bool exists = false;
  struct stat old;
};

// The kernel's rule for shared folders (fs.protected_symlinks), applied whatever that
// setting is: in a folder that everyone may write to and that has the sticky bit, a
// link is followed only when the follower or the folder's owner owns it, since anyone
// else could have planted it there to point anywhere.
bool may_follow(int folder, const struct stat &link) {
  struct stat st;
  if (fstat(folder, &st) != 0) return false;
  bool shared = (st.st_mode & S_ISVTX) && (st.st_mode & S_IWOTH);
  return !shared || link.st_uid == geteuid() || link.st_uid == st.st_uid;
}

// Pushes the components of `path` onto `pending` so that the first is popped first;
// empty components and "." add nothing.
void push_components(const std::string &path, std::vector<std::string> *pending) {
  std::vector<std::string> parts;
  for (size_t start = 0; start <= path.size();) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(start, slash - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = slash + 1;
  }
  pending->insert(pending->end(), parts.rbegin(), parts.rend());
}

bool open_root(Target *target, const char *from) {
  target->folder.reset(open(from, O_PATH | O_DIRECTORY | O_CLOEXEC));
  return target->folder.fd >= 0;
}

// Walks `path` from the working folder (or the root) a component at a time, as the
// kernel would, following links where may_follow allows: a relative link counts from
// its own folder, and a name that does not exist ends the walk, so a dangling link leads
// to the file it names. Each folder is opened with O_NOFOLLOW, so a link swapped in
// behind the check is never followed. False with errno set when no file can be there.
bool find_target(const char *path, Target *target) {
  std::string whole = path;
  if (whole.empty() || whole.back() == '/') {
    // A final slash names a folder, which no file can replace.
    errno = whole.empty() ? ENOENT : EISDIR;
    return false;
  }
  std::vector<std::string> pending;
  push_components(whole, &pending);
  if (!open_root(target, whole[0] == '/' ? "/" : ".")) return false;
  for (int links = 0;;) {
    if (pending.empty()) {      // the walk ended at a folder ("." or a link to one)
      errno = EISDIR;
      return false;
    }
    std::string name = pending.back();
    pending.pop_back();
    const int folder = target->folder.fd;
    struct stat st;
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT || !pending.empty()) return false;
      target->name = name;
      return true;
    }
    if (S_ISLNK(st.st_mode)) {
      if (++links > MAX_LINKS) {
        errno = ELOOP;
        return false;
      }
      if (!may_follow(folder, st)) {
        errno = LINK_NOT_FOLLOWED;
        return false;
      }
      char text[PATH_MAX];
      ssize_t n = readlinkat(folder, name.c_str(), text, sizeof text);
      if (n < 0) return false;
      if (n == 0 || n == sizeof text || (pending.empty() && text[n - 1] == '/')) {
        errno = n == 0 ? ENOENT : n == sizeof text ? ENAMETOOLONG : EISDIR;
        return false;
      }
      if (text[0] == '/' && !open_root(target, "/")) return false;
      push_components(std::string(text, static_cast<size_t>(n)), &pending);
      continue;
    }
    if (pending.empty()) {
      if (!S_ISREG(st.st_mode)) {
        // A rename over a device or a FIFO would put a plain file in its place (a level
        // last opened through a link to /dev/zero keeps that path).
        errno = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        return false;
      }
      target->name = name;
      target->exists = true;
      target->old = st;
      return true;
    }
    if (!S_ISDIR(st.st_mode)) {
      errno = ENOTDIR;
      return false;
    }
    target->folder.reset(
        openat(folder, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (target->folder.fd < 0) return false;
  }
}

// ".NAME.unfinished-save." with NAME cut so that the random letters still fit.
std::string unfinished_prefix(const std::string &name) {
  std::string prefix = "." + name;
  size_t room = NAME_MAX - (sizeof UNFINISHED_SAVE_MARK - 1) - RANDOM_LETTERS;
  if (prefix.size() > room) prefix.resize(room);
  return prefix + UNFINISHED_SAVE_MARK;
}

// Removes what killed saves of `name` by this process's user left in `folder` more than
// LEFTOVER_SECONDS ago: regular files of that user with one link, named as
// create_private_file names them. Nothing else is touched; nothing is opened but the
// folder, so nothing here can wait.
void remove_old_leftovers(int folder, const std::string &name) {
  const std::string prefix = unfinished_prefix(name);
  const time_t now = time(nullptr);
  for (const std::string &found : names_with_prefix(folder, prefix)) {
    struct stat st;
    if (found.size() == prefix.size() + RANDOM_LETTERS &&
        fstatat(folder, found.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == geteuid() && st.st_nlink == 1 && st.st_mtime + LEFTOVER_SECONDS < now)
      unlinkat(folder, found.c_str(), 0);
  }
}

// Links the unnamed file `fd` as `name` in `folder`; fails with EEXIST when the name is
// taken. Without the right to link a descriptor itself, through its /proc name.
bool link_unnamed(int fd, int folder, const std::string &name) {
  if (linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno != ENOENT && errno != EPERM) return false;
  char proc[64];
  snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  return linkat(AT_FDCWD, proc, folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Gives the unnamed file `fd` a name in `folder` from which it can take the target's:
// the target's own when nothing holds it, else (a link never replaces a name) a new
// name of its own, in `named`, for the rename.
bool link_into_place(int fd, const Target &target, std::string *named) {
  if (!target.exists && link_unnamed(fd, target.folder.fd, target.name)) return true;
  if (!target.exists && errno != EEXIST) return false;
  return place_under_fresh_name(
      unfinished_prefix(target.name),
      [&](const std::string &candidate) { return link_unnamed(fd, target.folder.fd, candidate); },
      named);
}

// The new file this save writes: unnamed where the file system can make one (`named`
// stays empty), else a new file of create_private_file, its name in `named`.
int create_save_file(const Target &target, std::string *named) {
  int fd = openat(target.folder.fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  remove_old_leftovers(target.folder.fd, target.name);
  return create_private_file(target.folder.fd, target.name, named);
}

// The old file's owner and group where this process may set them (a member of the
// group may keep at least the group), then its permission bits; those of a new file
// are 0666 less the umask. The owner comes first: a change of owner clears set-id bits.
bool take_old_attributes(int fd, const Target &target) {
  if (!target.exists) {
    mode_t mask = umask(0);
    umask(mask);
    return fchmod(fd, 0666 & ~mask) == 0;
  }
  const struct stat &old = target.old;
  if (fchown(fd, old.st_uid, old.st_gid) != 0) {
    if (errno != EPERM) return false;
    if (fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0 && errno != EPERM) return false;
  }
  return fchmod(fd, old.st_mode & 07777) == 0;
}

// Makes the rename in `folder` durable. A folder this process may not read, and a file
// system that cannot sync folders, leave nothing to do.
bool sync_folder(int folder) {
  Descriptor readable(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (readable.fd < 0) return errno == EACCES;
  return fsync(readable.fd) == 0 || errno == EINVAL;
}

}  // namespace

int create_private_file(int folder, const std::string &name, std::string *made) {
  int fd = -1;
  place_under_fresh_name(
      unfinished_prefix(name),
      [&](const std::string &candidate) {
        fd = openat(folder, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0600);
        return fd >= 0;
      },
      made);
  return fd;
}

bool stat_replaced_file(const char *path, struct stat *st) {
  Target target;
  if (!find_target(path, &target)) return false;
  if (target.exists) {
    *st = target.old;
  } else {
    *st = {};
  }
  return true;
}

bool replace_file(const char *path, const std::function<bool(int fd)> &write_content) {
  Target target;
  if (!find_target(path, &target)) return false;
  std::string named;            // the new file's name while it has one of its own
  Descriptor file(create_save_file(target, &named));
  if (file.fd < 0) return false;
  const bool unnamed = named.empty();
  // The mode and owner come last, so that a file with a name is its saver's alone while
  // it is written.
  bool placed = write_content(file.fd) && take_old_attributes(file.fd, target) &&
                fsync(file.fd) == 0 && (!unnamed || link_into_place(file.fd, target, &named)) &&
                (named.empty() ||
                 renameat(target.folder.fd, named.c_str(), target.folder.fd, target.name.c_str()) == 0);
  if (!placed) {
    int cause = errno;
    if (!named.empty()) unlinkat(target.folder.fd, named.c_str(), 0);
    errno = cause;
    return false;
  }
  return sync_folder(target.folder.fd);
}

bool find_save_target(const char *path, std::string *resolved) {
  Target target;
  if (!find_target(path, &target)) return false;
  char proc[64], folder[PATH_MAX];
  snprintf(proc, sizeof proc, "/proc/self/fd/%d", target.folder.fd);
  ssize_t n = readlink(proc, folder, sizeof folder);
  if (n < 0 || n == sizeof folder) {
    if (n >= 0) errno = ENAMETOOLONG;
    return false;
  }
  std::string where(folder, static_cast<size_t>(n));
  *resolved = (where == "/" ? "" : where) + "/" + target.name;
  return true;
}
