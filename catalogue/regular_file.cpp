// The opener behind every reader of outside files; it lives with the catalogue because
// that is the library every reader links.
#include "catalogue/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
