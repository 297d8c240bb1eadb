// Running the real `tarnby-level` binary from tests: a fresh folder per test, the
// program's standard output, standard error and exit status, files read and written
// whole; and the findings the checks tell in-process, as their tables expect them.
#ifndef TARNBY_TESTS_LEVEL_TOOL_SUPPORT_H
#define TARNBY_TESTS_LEVEL_TOOL_SUPPORT_H

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <set>
#include <string>

#include "tests/test_files.h"
#include "tools/level_tool/command.h"
#include "tools/level_tool/finding.h"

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
// command inside the same shell (a ulimit, say), and `output`, when given, is the shell's
// redirection of standard output in place of the file `out` is read from.
inline ToolRun run_tool(const std::string &folder, const std::string &args,
                        const std::string &prefix = "", const std::string &output = "") {
  std::string command = "cd '" + folder + "' && " + prefix + " '" + tool_path() + "' " + args +
                        (output.empty() ? " >'" + folder + "/.out'" : " " + output) + " 2>'" +
                        folder + "/.err'";
  int status = system(command.c_str());
  ToolRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(folder + "/.out"),
              read_file(folder + "/.err")};
  unlink((folder + "/.out").c_str());
  unlink((folder + "/.err").c_str());
  return run;
}

// A finding as a check's table expects it.
struct ExpectedFinding {
  int line;
  long long column;
  std::string code;
  std::string message;
};

inline bool operator==(const ExpectedFinding &a, const ExpectedFinding &b) {
  return a.line == b.line && a.column == b.column && a.code == b.code && a.message == b.message;
}

inline void PrintTo(const ExpectedFinding &f, std::ostream *out) {
  *out << f.line << ":" << f.column << ": " << f.code << ": " << f.message;
}

inline ExpectedFinding expected_of(const Finding &f) {
  return {f.line, f.column, f.code, f.message};
}

// Each code of `rows` is listed in the help of `command`, and `met`, the codes its table
// of cases expects, holds each of them and no other.
inline void expect_every_code_listed_and_met(const Command &command, const FindingRow *rows,
                                             size_t count, const std::set<std::string> &met) {
  const std::string help = command_help(command);
  std::set<std::string> codes;
  for (size_t i = 0; i < count; i++) {
    codes.insert(rows[i].code);
    EXPECT_NE(help.find(std::string("\n  ") + rows[i].code + "\n"), std::string::npos)
        << rows[i].code;
  }
  EXPECT_EQ(met, codes) << command.name;
}

#endif
