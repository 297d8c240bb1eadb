// Replacing a file whole, for every writer of the editor and of its tools: the new bytes
// go into a new file of the saver's own in the target's folder, reach the disk, and only
// then take the target's name, so that a crash or a power cut leaves the old file or the
// new one, and nobody else who may write in that folder can redirect, stall or take over
// a save. Plain C library and system calls; no toolkit.
#ifndef TARNBY_REPLACE_FILE_H
#define TARNBY_REPLACE_FILE_H

#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <functional>
#include <string>

// The mark in the name of a save's temporary file where it needs one (a file system
// without unnamed files): ".NAME.unfinished-save.RANDOM" beside NAME.
extern const char UNFINISHED_SAVE_MARK[];  // ".unfinished-save."

// errno of a save refused because its path holds a symbolic link that the kernel's rule
// for shared folders would not follow: in a folder that everyone may write to and that
// has the sticky bit (as /tmp), a link owned by neither the saver nor the folder's owner.
const int LINK_NOT_FOLLOWED = ENOLINK;

// A sentence that says why a save failed with errno `error`, for the user: strerror's,
// except for the refusals of this file, which strerror has no words for.
const char *save_error_text(int error);

// Writes all `count` bytes to `fd`, in as many writes as that takes. Returns false with
// errno set by the write that failed.
bool write_all(int fd, const void *bytes, size_t count);

// Creates a new file, readable and writable by its owner alone, in the folder open as
// `folder`, under a name no file had: "." + `name` + UNFINISHED_SAVE_MARK + random
// letters, cut to the file system's limit. It never opens a file that was there before
// (O_CREAT|O_EXCL|O_NOFOLLOW), so nothing another user planted can be handed out. The
// name chosen goes to `made`. Returns the descriptor, or -1 with errno set.
int create_private_file(int folder, const std::string &name, std::string *made);

// The file that replace_file(path) would replace, found as it finds it, its links
// followed only where it follows them: true with `st` that file's status, or with
// st_mode 0 when no file has the name yet. False with errno as replace_file fails before
// it writes anything (EISDIR, ENODEV and LINK_NOT_FOLLOWED among them).
bool stat_replaced_file(const char *path, struct stat *st);

// Replaces the file that `path` names with the bytes `write_content` writes to the open
// file descriptor it is handed (it returns false, errno set, when it could not). A path
// that is a symbolic link, or a chain of them, relative or not, is followed as the kernel
// follows links in shared folders (LINK_NOT_FOLLOWED otherwise): the file it leads to is
// replaced and the links stay links; a dangling link creates the file it names. The new
// file gets the old one's permission bits and, where this process may set them, its
// owner and group (a new file: 0666 less the umask). A target that exists and is no
// regular file is refused before anything is written: EISDIR for a folder, ENODEV for a
// device, a FIFO or a socket. The content goes into a new file of this save's own (an
// unnamed one where the file system has them, else one of create_private_file), which
// is synced, linked into place over the target, and then the folder synced. Nothing is
// waited for but the disk: no file another process made is opened, no lock is taken.
// Where the new file needs a name, the save first removes the files that killed saves
// of the same name by the same user left over an hour before, and nothing else; with an
// unnamed file, only a kill between its link and its rename leaves one.
// Returns true once the new file and its name are on disk. Returns false with errno
// naming the first failure, the old file whole and no temporary file left, when any
// step before the rename fails; after the rename only the folder's fsync can fail
// (false, errno set): the new file is in place but its name may not survive a power cut.
bool replace_file(const char *path, const std::function<bool(int fd)> &write_content);

// The file replace_file(`path`) would write, as an absolute path with every link on the
// way resolved as replace_file follows links (the file itself, or the name a dangling
// link gives it): what a question before a save names. False with errno set as
// replace_file would fail before writing; nothing is written.
bool find_save_target(const char *path, std::string *resolved);

#endif
