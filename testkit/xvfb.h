// A private X server for one test process: GUI tests start their own Xvfb so that
// they run in parallel under `ctest -j` and never depend on a display from outside.
// Also how the GUI harness starts programs: as children that die with the test.
#ifndef TARNBY_TESTKIT_XVFB_H
#define TARNBY_TESTKIT_XVFB_H

#include <sys/types.h>

#include <string>
#include <vector>

// Starts `Xvfb -displayfd ... -screen 0 1024x768x24 -nolisten tcp` on a free display,
// waits until it accepts connections and sets DISPLAY for this process (and so for
// every program it starts). The server is killed when this process exits, or dies
// with it. A second call reuses the running server. Returns false, with a message on
// standard error, when no server could be started within 10 seconds. With
// TARNBY_XVFB_WITHOUT=NAME in the environment the server lacks extension NAME, so that a
// test can run a second time on a server without it (e.g. DOUBLE-BUFFER).
bool start_xvfb();
// The process id of the server start_xvfb started; 0 while none runs.
pid_t xvfb_pid();
// Kills the server as a crash would (SIGKILL); the next start_xvfb starts another.
void kill_xvfb();

// Starts `argv` (argv[0] a path, or a name looked up on PATH) as a child that gets
// `deathSignal` when this process ends, in `folder` unless it is empty, with `outFd` as
// its standard output unless it is -1; descriptors marked close-on-exec stay closed in
// it. Returns its process id, or -1 with a message on standard error.
pid_t start_child(const std::vector<std::string> &argv, const std::string &folder, int outFd,
                  int deathSignal);

#endif
