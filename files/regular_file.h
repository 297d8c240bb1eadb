// Opening and reading the files the editor and its tools read but did not write
// ("Scenery.txt", "gfx.png", level files): only regular files, and never an open that
// waits, so that a FIFO, a device or a socket under such a name is the same as no file.
#ifndef TARNBY_REGULAR_FILE_H
#define TARNBY_REGULAR_FILE_H

#include <cstddef>
#include <cstdio>
#include <string>

// `path` opened for reading when it is a regular file (a symbolic link counts as what it
// names). Null otherwise, with errno as open() left it, or EISDIR for a folder and
// ENODEV for anything else that is not a regular file.
FILE *open_regular_file(const char *path);

// The whole of the regular file `path` into `bytes`, when it holds at most `limit` bytes.
// Returns false with errno set, `bytes` unchanged: as open_regular_file leaves it, or as
// read_descriptor does.
bool read_regular_file(const char *path, size_t limit, std::string &bytes);

// The whole of the file open as `fd`, read from its start whatever the descriptor's
// place, when it holds at most `limit` bytes. False with errno set, `bytes` unchanged:
// EFBIG for a longer file (one that grows past the limit while it is read included),
// else that of the fstat or read that failed. Never allocates more than the file holds
// and 64 KiB, nor past `limit`.
bool read_descriptor(int fd, size_t limit, std::string &bytes);

#endif
