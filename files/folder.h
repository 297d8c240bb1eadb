// Files in a folder by descriptor: new names no file had, the folders of this user's
// own that no one else may enter, and what a folder holds. Plain system calls; no
// toolkit.
#ifndef TARNBY_FOLDER_H
#define TARNBY_FOLDER_H

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

const int RANDOM_LETTERS = 8;   // 62^8 names: a planted name is met by chance alone

// RANDOM_LETTERS letters and digits for a new file's name, from the kernel's random source (from
// the clock early in boot); the name is still made with O_EXCL or its like.
std::string random_letters();

// Gives something a name `prefix` + random letters that no file has: `place(name)`
// makes it (an open with O_EXCL, a link, a rename that never replaces) and fails with
// EEXIST when the name is taken, when another name is tried, up to a hundred. True with
// the name in `made`; false with errno set by the last try, nothing placed.
bool place_under_fresh_name(const std::string &prefix,
                            const std::function<bool(const std::string &name)> &place,
                            std::string *made);

// The file `from` in folder `fromFolder` given a fresh name in `toFolder` as
// place_under_fresh_name does: linked there (the old name stays), or renamed there.
// Neither ever replaces a file.
bool link_under_fresh_name(int fromFolder, const char *from, int toFolder,
                           const std::string &prefix, std::string *made);
bool rename_under_fresh_name(int fromFolder, const char *from, int toFolder,
                             const std::string &prefix, std::string *made);

// The folder `name` in the folder open as `folder` (AT_FDCWD: the working folder's),
// made 0700 first when `make` and absent; never through a symbolic link
// (O_NOFOLLOW|O_DIRECTORY), and refused with EPERM unless it is this user's and its
// mode has none of `refusedBits`. The descriptor, or -1 with errno set.
int open_private_folder(int folder, const char *name, bool make, mode_t refusedBits = 077);

// The names in the folder open as `folder` that begin with `prefix`, in name order;
// none when it cannot be listed. The descriptor's own place in a listing is untouched.
std::vector<std::string> names_with_prefix(int folder, const std::string &prefix);

#endif
