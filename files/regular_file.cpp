// The one opener behind every reader of outside files, and the one whole-file reader.
#include "files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

// Closes `fd` and returns null with errno `cause`.
static FILE *refuse(int fd, int cause) {
  close(fd);
  errno = cause;
  return nullptr;
}

FILE *open_regular_file(const char *path) {
  // Without O_NONBLOCK the open of a FIFO waits for a writer that may never come.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0) return refuse(fd, errno);
  if (!S_ISREG(st.st_mode)) return refuse(fd, S_ISDIR(st.st_mode) ? EISDIR : ENODEV);
  // Reads of a regular file never wait; the flag goes so that no later read sees it.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE *in = fdopen(fd, "r");
  if (!in) return refuse(fd, errno);
  return in;
}

// Reads the rest of `in` after `whole`, in blocks, as long as it stays within `limit`.
static bool read_rest(FILE *in, size_t limit, std::string &whole) {
  char block[65536];
  while (size_t got = fread(block, 1, sizeof block, in)) {
    if (got > limit - whole.size()) {
      errno = EFBIG;
      return false;
    }
    whole.append(block, got);
  }
  return !ferror(in);
}

bool read_regular_file(const char *path, size_t limit, std::string &bytes) {
  FILE *in = open_regular_file(path);
  if (!in) return false;
  struct stat st;
  bool read = fstat(fileno(in), &st) == 0;
  if (read && static_cast<uint64_t>(st.st_size) > limit) {
    errno = EFBIG;
    read = false;
  }
  std::string whole;
  if (read) {
    // The size the file has now in one read; what it may have grown by (or what a file
    // of no stated size, as those of /proc, holds) after it.
    whole.resize(static_cast<size_t>(st.st_size));
    whole.resize(fread(&whole[0], 1, whole.size(), in));
    read = !ferror(in) && read_rest(in, limit, whole);
  }
  int cause = errno;
  fclose(in);
  errno = cause;
  if (read) bytes.swap(whole);
  return read;
}
