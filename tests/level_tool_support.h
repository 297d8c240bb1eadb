// Running the real `tarnby-level` binary from tests: a fresh folder per test, the
// program's standard output, standard error and exit status, files read and written whole.
#ifndef TARNBY_TESTS_LEVEL_TOOL_SUPPORT_H
#define TARNBY_TESTS_LEVEL_TOOL_SUPPORT_H

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/test_files.h"

inline std::string env_path(const char *name, const std::string &relative) {
  const char *root = getenv(name);
  return std::string(root ? root : ".") + "/" + relative;
}
inline std::string tool_path() { return env_path("TARNBY_BUILD_DIR", "tools/level_tool/tarnby-level"); }
inline std::string demo_path(const std::string &name) { return env_path("TARNBY_BUILD_DIR", "demo/" + name); }
inline std::string source_file(const std::string &relative) { return env_path("TARNBY_SOURCE_DIR", relative); }

// An earlier output of each kind, as the tool finds it before it writes: it replaces
// only a file that starts as a picture or a page of its own does.
const std::string EARLIER_PICTURE = "\x89PNG\r\n\x1a\n an earlier picture";
const std::string EARLIER_PAGE = "<!DOCTYPE html>\n an earlier page";

struct ToolRun {
  int status;                   // exit status, or -1 when it did not exit normally
  std::string out, err;
};

// Runs `tarnby-level ARGS` through the shell in `folder`; `prefix` goes before the
// command inside the same shell (a ulimit, say).
inline ToolRun run_tool(const std::string &folder, const std::string &args,
                        const std::string &prefix = "") {
  std::string command = "cd '" + folder + "' && " + prefix + " '" + tool_path() + "' " + args +
                        " >'" + folder + "/.out' 2>'" + folder + "/.err'";
  int status = system(command.c_str());
  ToolRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(folder + "/.out"),
              read_file(folder + "/.err")};
  unlink((folder + "/.out").c_str());
  unlink((folder + "/.err").c_str());
  return run;
}

#endif
