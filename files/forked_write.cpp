// The child is made with fork: its memory is the caller's, page by page, until either
// writes, so it writes what the caller held at that moment. Only async-signal-safe
// calls stand between the fork and the writer, and it ends with _exit, so nothing the
// caller set up to run at exit (the toolkit's, a sanitizer's, stdio's flush of buffered
// console lines) runs twice.
#include "files/forked_write.h"

#include <errno.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

bool start_forked_write(int fd, bool (*write)(int fd, void *context), void *context,
                        ForkedWrite *w) {
  if (w->child > 0) {
    errno = EBUSY;
    return false;
  }
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    // Its copies of the caller's other descriptors would keep them open past the
    // caller's end: a display connection (the server would keep a killed editor's
    // windows), a lock, a pipe whose reader waits for its end.
    if (fd > 0) close_range(0, static_cast<unsigned>(fd) - 1, 0);
    close_range(static_cast<unsigned>(fd) + 1, ~0U, 0);
    // A writer whose caller was killed has no one to hand its file to.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(2);
    sched_param idle = {};
    sched_setscheduler(0, SCHED_IDLE, &idle);
    _exit(write(fd, context) && fdatasync(fd) == 0 ? 0 : 1);
  }
  w->child = child;
  return true;
}

// Reaps the child once waitpid has its status; FAILED when it cannot be waited for.
static ForkedWriteState reap(ForkedWrite *w, int options) {
  if (w->child <= 0) return FORKED_WRITE_NONE;
  int status = 0;
  pid_t done;
  do done = waitpid(w->child, &status, options);
  while (done < 0 && errno == EINTR);
  if (done == 0) return FORKED_WRITE_RUNNING;
  w->child = -1;
  return done > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? FORKED_WRITE_DONE
                                                                    : FORKED_WRITE_FAILED;
}

ForkedWriteState poll_forked_write(ForkedWrite *w) { return reap(w, WNOHANG); }

static double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

static void pause_briefly() {
  timespec pause = {0, 1000000};
  nanosleep(&pause, nullptr);
}

ForkedWriteState finish_forked_write(ForkedWrite *w, double seconds) {
  const double deadline = now() + seconds;
  ForkedWriteState state;
  while ((state = poll_forked_write(w)) == FORKED_WRITE_RUNNING && now() < deadline)
    pause_briefly();
  if (state != FORKED_WRITE_RUNNING) return state;
  cancel_forked_write(w);
  return FORKED_WRITE_FAILED;
}

// How long a killed child is waited for: one in the middle of a disk's sync ends only
// when the disk answers. Past it the child is let go unreaped.
static const double KILLED_CHILD_SECONDS = 1.0;

void cancel_forked_write(ForkedWrite *w) {
  if (w->child <= 0) return;
  kill(w->child, SIGKILL);
  const double deadline = now() + KILLED_CHILD_SECONDS;
  while (reap(w, WNOHANG) == FORKED_WRITE_RUNNING && now() < deadline) pause_briefly();
  w->child = -1;
}
