// The editor's library code prints its console lines ("Locating map ...", "matched tile
// ...") on standard output, and the toolkit's PNG decode its complaints on standard
// error; the level tool's own streams carry only findings and one-line errors.
#ifndef TARNBY_LEVEL_TOOL_SILENCED_H
#define TARNBY_LEVEL_TOOL_SILENCED_H

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

// Runs `work` with file descriptor `fd` (1 or 2) pointed at /dev/null and returns what it
// returns; the stream is flushed on both sides, so no line crosses into the other stream.
template <typename Work>
auto silenced(int fd, Work work) -> decltype(work()) {
  FILE *stream = fd == 1 ? stdout : stderr;
  fflush(stream);
  int saved = dup(fd);
  int null = open("/dev/null", O_WRONLY);
  if (null >= 0) {
    dup2(null, fd);
    close(null);
  }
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

#endif
