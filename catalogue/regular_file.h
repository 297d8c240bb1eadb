// Opening the files the editor reads but did not write ("Scenery.txt", "gfx.png" and
// level files): only regular files, and never an open that waits, so that a FIFO, a
// device or a socket under such a name is the same as no file at all.
#ifndef TARNBY_REGULAR_FILE_H
#define TARNBY_REGULAR_FILE_H

#include <cstdio>

// `path` opened for reading when it is a regular file (a symbolic link counts as what it
// names). Null otherwise, with errno as open() left it, or EISDIR for a folder and
// ENODEV for anything else that is not a regular file.
FILE *open_regular_file(const char *path);

#endif
