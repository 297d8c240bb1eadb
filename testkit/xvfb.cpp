// Starts and stops the private Xvfb of a test process. The server tells us its
// display number through -displayfd once it is ready, so no fixed sleep is needed.
#include "testkit/xvfb.h"

#include <fcntl.h>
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

// Ends the server with `signal` and waits for it.
static void end_xvfb(int signal) {
  if (xvfbPid <= 0) return;
  kill(xvfbPid, signal);
  waitpid(xvfbPid, nullptr, 0);
  xvfbPid = 0;
}

static void stop_xvfb() { end_xvfb(SIGTERM); }

void kill_xvfb() { end_xvfb(SIGKILL); }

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

pid_t start_child(const std::vector<std::string> &argv, const std::string &folder, int outFd,
                  int deathSignal) {
  std::vector<char *> args;
  for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    // Ends with the test even when the test crashes before its exit handlers run.
    prctl(PR_SET_PDEATHSIG, deathSignal);
    if (getppid() != parent || (!folder.empty() && chdir(folder.c_str()) != 0)) _exit(126);
    if (outFd >= 0) dup2(outFd, STDOUT_FILENO);
    execvp(args[0], args.data());
    perror(args[0]);
    _exit(127);
  }
  if (pid < 0) perror("fork");
  return pid;
}

bool start_xvfb() {
  if (xvfbPid > 0) return true;
  // The read end stays out of the server; the write end is the one it reports on.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0 || fcntl(fds[1], F_SETFD, 0) != 0) {
    perror("start_xvfb: pipe");
    return false;
  }
  std::vector<std::string> argv = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                   "1024x768x24", "-nolisten", "tcp"};
  if (const char *without = getenv("TARNBY_XVFB_WITHOUT"); without && *without)
    argv.insert(argv.end(), {"-extension", without});
  pid_t pid = start_child(argv, "", -1, SIGTERM);
  close(fds[1]);
  if (pid < 0) {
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
  static bool stopsAtExit = false;
  if (!stopsAtExit) atexit(stop_xvfb);
  stopsAtExit = true;
  return true;
}
