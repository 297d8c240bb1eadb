// The one opener behind every reader of outside files, and the one whole-file reader.
#include "files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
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

bool read_descriptor(int fd, size_t limit, std::string &bytes) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  if (static_cast<uint64_t>(st.st_size) > limit) {
    errno = EFBIG;
    return false;
  }
  // The size the file has now in one read; what it may have grown by (or what a file
  // of no stated size, as those of /proc, holds) after it, in blocks.
  std::string whole(static_cast<size_t>(st.st_size), '\0');
  size_t done = 0;
  for (;;) {
    if (done == whole.size()) {
      if (whole.size() == limit) {
        char probe;
        ssize_t more = pread(fd, &probe, 1, static_cast<off_t>(done));
        if (more < 0 && errno == EINTR) continue;
        if (more < 0) return false;
        if (more > 0) {
          errno = EFBIG;
          return false;
        }
        break;
      }
      whole.resize(std::min(limit, whole.size() + 65536));
    }
    ssize_t n = pread(fd, &whole[done], whole.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  whole.resize(done);
  bytes.swap(whole);
  return true;
}

bool read_regular_file(const char *path, size_t limit, std::string &bytes) {
  FILE *in = open_regular_file(path);
  if (!in) return false;
  // Nothing was read through the stream, so its descriptor is read from the start.
  bool read = read_descriptor(fileno(in), limit, bytes);
  int cause = errno;
  fclose(in);
  errno = cause;
  return read;
}
