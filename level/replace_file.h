// Replacing a file whole, for every writer of the editor and of its tools: the new bytes
// go into a temporary file beside the target, reach the disk, and only then take the
// target's name, so that a crash or a power cut leaves the old file or the new one.
// Plain C library and system calls; no toolkit.
#ifndef TARNBY_REPLACE_FILE_H
#define TARNBY_REPLACE_FILE_H

#include <cstddef>
#include <functional>
#include <string>

// The temporary file a save of `target` writes and renames: ".NAME.unfinished-save" in
// the folder of the file that `target` names once its links are followed. One name a
// target, reused by the next save, so that killed saves leave one such file at most.
extern const char UNFINISHED_SAVE_SUFFIX[];  // ".unfinished-save"

// Writes all `count` bytes to `fd`, in as many writes as that takes. Returns false with
// errno set by the write that failed.
bool write_all(int fd, const void *bytes, size_t count);

// Replaces the file that `path` names with the bytes `write_content` writes to the open
// file descriptor it is handed (it returns false, errno set, when it could not). A path
// that is a symbolic link, or a chain of them, relative or not, is followed: the file
// it leads to is replaced and the links stay links; a dangling link creates the file it
// names. The new file gets the old one's permission bits and, where this process may
// set them, its owner and group (a new file: 0666 less the umask). A target that exists
// and is no regular file is refused before anything is written: EISDIR for a folder,
// ENODEV for a device, a FIFO or a socket. Steps: write into the
// temporary file, fsync it, rename it over the target, fsync the folder.
// Returns true once the new file and its name are on disk. Returns false with errno
// naming the first failure, the old file whole and no temporary file left, when any
// step before the rename fails; after the rename only the folder's fsync can fail
// (false, errno set): the new file is in place but its name may not survive a power cut.
bool replace_file(const char *path, const std::function<bool(int fd)> &write_content);

#endif
