// Changes in folders as the kernel tells of them (inotify): which names in a watched
// folder were written and closed, made, removed or moved in or out. Plain calls on one
// descriptor, which the caller waits on in its own event loop; nothing here waits.
#ifndef TARNBY_FOLDER_WATCH_H
#define TARNBY_FOLDER_WATCH_H

#include <functional>

// A new watch with no folder in it yet: its descriptor (non-blocking, closed on exec),
// or -1 with errno set.
int open_folder_watch();

// Starts watching the folder `path` on the watch `fd`. Returns the folder's number on
// that watch, the same for one folder watched again by any path, or -1 with errno set.
// A file written in place is told once it is closed, so that a writer's steps inside
// one open come as one change.
int watch_folder(int fd, const char *path);

// Stops watching the folder numbered `folder`; one that is gone already is no fault.
void stop_watching_folder(int fd, int folder);

// A change that names no file: the kernel's queue overflowed and changes were lost, so
// any name may have changed.
const int ANY_FOLDER = -1;

// Reads every change waiting on `fd` and tells `changed` each one's folder number and
// name (ANY_FOLDER and "" for lost changes). Returns at once when none is waiting.
void read_folder_changes(int fd, const std::function<void(int folder, const char *name)> &changed);

#endif
