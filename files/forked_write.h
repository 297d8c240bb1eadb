// A file written by a child process from its copy-on-write image of this one: the
// caller's memory as it stood at the fork is what the child writes, however the caller
// changes it meanwhile, and the caller's only cost is the fork. For a writer whose
// bytes take longer to make than one frame of an event loop (the snapshot of a large
// map). Plain system calls; no toolkit.
#ifndef TARNBY_FORKED_WRITE_H
#define TARNBY_FORKED_WRITE_H

#include <sys/types.h>

struct ForkedWrite {
  pid_t child = -1;             // -1: none running
};

// Starts a child that calls `write(fd, context)` on its own image of this process as it
// stands now, then makes the file durable (fdatasync), and ends with _exit: status 0
// when both succeeded. The child closes its copies of every descriptor but `fd` at once
// (a connection to a display server, a lock, a pipe stay the caller's alone and end
// with it), runs no exit handler and flushes no stdio buffer; it is killed when the
// caller ends, and runs at the lowest priority the scheduler has, so that it takes a
// core only when nothing else wants it. `write` must not return into
// code that expects the caller's process (no exception may leave it).
// Returns false with errno set, and `*w` unchanged, when no child could be started, or
// when `*w` still has one running (EBUSY).
bool start_forked_write(int fd, bool (*write)(int fd, void *context), void *context,
                        ForkedWrite *w);

enum ForkedWriteState {
  FORKED_WRITE_NONE,            // no child was started, or its end was told already
  FORKED_WRITE_RUNNING,
  FORKED_WRITE_DONE,            // the child wrote and synced everything
  FORKED_WRITE_FAILED,          // the child failed, was killed, or could not be waited for
};

// Where `*w`'s child stands, without waiting. DONE and FAILED are told once: the child
// is reaped then, and `*w` is free for another start.
ForkedWriteState poll_forked_write(ForkedWrite *w);
// Waits for `*w`'s child up to `seconds`; one still running then is killed and counted
// FAILED. Never waits longer.
ForkedWriteState finish_forked_write(ForkedWrite *w, double seconds);
// Kills `*w`'s child, if any, and reaps it (waiting a second at most: one caught in a
// disk's sync dies when the disk answers); what it wrote is to be thrown away.
void cancel_forked_write(ForkedWrite *w);

#endif
