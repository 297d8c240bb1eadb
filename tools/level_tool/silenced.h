// The editor's library code prints its console lines ("Locating map ...", "matched tile
// ...") on standard output, and the toolkit's PNG decode its complaints on standard
// error; the level tool's own streams carry only findings and one-line errors.
#ifndef TARNBY_LEVEL_TOOL_SILENCED_H
#define TARNBY_LEVEL_TOOL_SILENCED_H

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

// Runs `work` with file descriptor `fd` (1 or 2) pointed at the open file `target` and
// returns what it returns; the stream is flushed on both sides, so no line crosses into
// the other file.
template <typename Work>
auto redirected(int fd, int target, Work work) -> decltype(work()) {
  FILE *stream = fd == 1 ? stdout : stderr;
  fflush(stream);
  int saved = dup(fd);
  if (target >= 0) dup2(target, fd);
  struct Restore {
    int fd, saved;
    FILE *stream;
    ~Restore() {
      fflush(stream);
      if (saved >= 0) {
        dup2(saved, fd);
        close(saved);
      }
    }
  } restore{fd, saved, stream};
  return work();
}

// Runs `work` with file descriptor `fd` (1 or 2) pointed at /dev/null.
template <typename Work>
auto silenced(int fd, Work work) -> decltype(work()) {
  struct Null {
    int fd = open("/dev/null", O_WRONLY);
    ~Null() {
      if (fd >= 0) close(fd);
    }
  } null;
  return redirected(fd, null.fd, work);
}

#endif
