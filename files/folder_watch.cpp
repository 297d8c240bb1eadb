// The folder watch over Linux's inotify.
#include "files/folder_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

int open_folder_watch() { return inotify_init1(IN_NONBLOCK | IN_CLOEXEC); }

int watch_folder(int fd, const char *path) {
  // No IN_MODIFY: a file written in several writes would wake the editor at each of
  // them; a file written in place is told once, when it is closed.
  const uint32_t NAME_CHANGES =
      IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;
  return inotify_add_watch(fd, path, NAME_CHANGES);
}

void stop_watching_folder(int fd, int folder) { inotify_rm_watch(fd, folder); }

void read_folder_changes(int fd, const std::function<void(int, const char *)> &changed) {
  // Room for many events at once: the kernel never splits one across reads.
  alignas(inotify_event) char buffer[16 * 1024];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    for (char *at = buffer; at < buffer + n;) {
      const inotify_event *event = reinterpret_cast<const inotify_event *>(at);
      if (event->mask & IN_Q_OVERFLOW)
        changed(ANY_FOLDER, "");
      else if (event->len > 0)
        changed(event->wd, event->name);
      at += sizeof(inotify_event) + event->len;
    }
  }
}
