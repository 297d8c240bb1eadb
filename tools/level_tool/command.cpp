// What every command shares: its help with the list of its findings' codes, and the
// two streams.
#include "tools/level_tool/command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/level_tool/escape.h"

namespace {

int outputErrno = 0;            // of the first failed write to standard output; 0 for none

}  // namespace

std::string command_help(const Command &command) {
  std::string help = command.help;
  for (size_t i = 0; i < command.findingKinds; i++) {
    const FindingRow &row = command.findings[i];
    help += std::string("  ") + row.code + "\n";
    for (const char *line = row.explanation; *line;) {
      const char *end = strchr(line, '\n');
      const size_t length = end ? static_cast<size_t>(end - line) : strlen(line);
      help += "    " + std::string(line, length) + "\n";
      line += end ? length + 1 : length;
    }
  }
  return help + command.helpAfterCodes;
}

void fail(const std::string &reason) {
  fprintf(stderr, "tarnby-level: %s\n", terminal_text(reason).c_str());
}

void print_out(const std::string &text) {
  // A finding is printed while its level is read: the read's errno must outlive it.
  const int readErrno = errno;
  errno = 0;
  const bool written = fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if ((!written || ferror(stdout)) && outputErrno == 0) outputErrno = errno ? errno : EIO;
  errno = readErrno;
}

bool standard_output_written() {
  errno = 0;
  if ((fflush(stdout) != 0 || ferror(stdout)) && outputErrno == 0)
    outputErrno = errno ? errno : EIO;
  if (outputErrno == 0) return true;
  fail(std::string("write error: ") + strerror(outputErrno));
  return false;
}
