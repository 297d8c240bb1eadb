// New names, private folders and listings, each by descriptor so that no path another
// user may change is walked twice.
#include "files/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

static const int MAX_NAME_TRIES = 100;  // names taken by others before giving up (EEXIST)

// From the clock early in boot, before the kernel has any randomness; every name is
// still made so that it never replaces a file.
std::string random_letters() {
  static const char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[RANDOM_LETTERS];
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    unsigned long long state = now.tv_nsec ^ (static_cast<unsigned long long>(getpid()) << 32);
    for (unsigned char &byte : bytes) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      byte = static_cast<unsigned char>(state >> 56);
    }
  }
  std::string letters;
  for (unsigned char byte : bytes) letters += LETTERS[byte % (sizeof LETTERS - 1)];
  return letters;
}

bool place_under_fresh_name(const std::string &prefix,
                            const std::function<bool(const std::string &name)> &place,
                            std::string *made) {
  for (int tries = 0; tries < MAX_NAME_TRIES; tries++) {
    std::string candidate = prefix + random_letters();
    if (place(candidate)) {
      *made = candidate;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool link_under_fresh_name(int fromFolder, const char *from, int toFolder,
                           const std::string &prefix, std::string *made) {
  return place_under_fresh_name(
      prefix,
      [&](const std::string &name) {
        return linkat(fromFolder, from, toFolder, name.c_str(), 0) == 0;
      },
      made);
}

bool rename_under_fresh_name(int fromFolder, const char *from, int toFolder,
                             const std::string &prefix, std::string *made) {
  return place_under_fresh_name(
      prefix,
      [&](const std::string &name) {
        return renameat2(fromFolder, from, toFolder, name.c_str(), RENAME_NOREPLACE) == 0;
      },
      made);
}

int open_private_folder(int folder, const char *name, bool make, mode_t refusedBits) {
  if (make && mkdirat(folder, name, 0700) != 0 && errno != EEXIST) return -1;
  int fd = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  int cause = fstat(fd, &st) != 0                                               ? errno
              : st.st_uid != geteuid() || (st.st_mode & refusedBits) != 0 ? EPERM
                                                                            : 0;
  if (cause == 0) return fd;
  close(fd);
  errno = cause;
  return -1;
}

std::vector<std::string> names_with_prefix(int folder, const std::string &prefix) {
  std::vector<std::string> names;
  // A descriptor of its own, so that the listing starts at the top whatever `folder`'s
  // place is.
  int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR *listed = listing < 0 ? nullptr : fdopendir(listing);
  if (!listed) {
    if (listing >= 0) close(listing);
    return names;
  }
  while (dirent *entry = readdir(listed))
    if (std::string(entry->d_name).compare(0, prefix.size(), prefix) == 0)
      names.push_back(entry->d_name);
  closedir(listed);
  std::sort(names.begin(), names.end());
  return names;
}
