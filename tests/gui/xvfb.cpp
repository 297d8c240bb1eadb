// Starts and stops the private Xvfb of a test process. The server tells us its
// display number through -displayfd once it is ready, so no fixed sleep is needed.
#include "tests/gui/xvfb.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

static pid_t xvfbPid;           // 0 while no server runs

pid_t xvfb_pid() { return xvfbPid; }

static void stop_xvfb() {
  if (xvfbPid <= 0) return;
  kill(xvfbPid, SIGTERM);
  waitpid(xvfbPid, nullptr, 0);
  xvfbPid = 0;
}

// Reads the display number that Xvfb writes to `fd` when ready; -1 on timeout or EOF.
static int read_display_number(int fd, int timeoutMs) {
  std::string text;
  char c;
  while (text.empty() || text.back() != '\n') {
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return -1;
    if (read(fd, &c, 1) != 1) return -1;
    text += c;
  }
  return std::atoi(text.c_str());
}

bool start_xvfb() {
  if (xvfbPid > 0) return true;
  int fds[2];
  if (pipe(fds) != 0) {
    perror("start_xvfb: pipe");
    return false;
  }
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    // Dies with the test even when the test crashes before its exit handlers run.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(1);
    close(fds[0]);
    std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
           "-nolisten", "tcp", (char *)nullptr);
    perror("start_xvfb: exec Xvfb");
    _exit(127);
  }
  close(fds[1]);
  if (pid < 0) {
    perror("start_xvfb: fork");
    close(fds[0]);
    return false;
  }
  xvfbPid = pid;
  int display = read_display_number(fds[0], 10000);
  close(fds[0]);
  if (display < 0) {
    fprintf(stderr, "start_xvfb: Xvfb did not report a display within 10 seconds\n");
    stop_xvfb();
    return false;
  }
  std::string name = ":" + std::to_string(display);
  setenv("DISPLAY", name.c_str(), 1);
  atexit(stop_xvfb);
  return true;
}
