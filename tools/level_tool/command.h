// One command of tarnby-level as main.cpp runs it: its help, the command line it takes,
// what it writes, and its work. Each command is one file that defines its Command, and
// the findings of a checking command are rows from which its help lists their codes.
// Standard output carries only findings and help; errors are one line on standard error.
#ifndef TARNBY_LEVEL_TOOL_COMMAND_H
#define TARNBY_LEVEL_TOOL_COMMAND_H

#include <cstddef>
#include <string>
#include <vector>

#include "tools/level_tool/finding.h"
#include "tools/level_tool/output_files.h"

const int EXIT_CLEAN = 0;
const int EXIT_FINDINGS = 1;
const int EXIT_CANNOT_RUN = 2;

// The options a command takes besides --assets.
enum Takes { TAKES_NOTHING_MORE = 0, TAKES_PREVIEW = 1, TAKES_FORMAT = 2 };

// The command line after the command's name, as main.cpp read it.
struct Arguments {
  std::string assets = ".";
  std::string preview;          // empty: none asked for
  FindingFormat format = FINDINGS_TEXT;
  std::vector<std::string> files;
  bool help = false;
};

// One kind of finding: its stable code and what its help says of it, the message's
// form first; each line of `explanation` is printed indented under the code.
struct FindingRow {
  int kind;                     // the row's index in its table
  const char *code;
  const char *explanation;
};

// Whether each row of `rows` stands at the index its kind names, so that a kind finds
// its code without a search.
constexpr bool rows_in_kind_order(const FindingRow *rows, size_t count) {
  for (size_t i = 0; i < count; i++)
    if (rows[i].kind != static_cast<int>(i)) return false;
  return true;
}

// Said in the help of both commands that print findings.
#define FORMAT_HELP                                                                     \
  "  --format=json  one JSON object a line in place of each finding line:\n"            \
  "                 {\"file\":F,\"line\":L,\"column\":C,\"code\":CODE,\"message\":M}\n" \
  "                 (bytes outside UTF-8 in names are read as Latin-1 characters)\n"

// The help (for a command that prints findings: the part before the list of their codes,
// `findings`, and the part after it), the files a command takes (MANY: no upper bound),
// what to say when that is not met, and which of them it writes: from `firstOutput` on
// (NO_OUTPUT: none), as `writes`.
const int MANY = -1;
const int NO_OUTPUT = -1;
struct Command {
  const char *name;
  const char *help;
  const FindingRow *findings;   // by kind; null for a command that prints none
  size_t findingKinds;
  const char *helpAfterCodes;   // "" without findings
  int takes;                    // Takes, or'ed
  int leastFiles, mostFiles;
  const char *filesWanted;
  int firstOutput;
  OutputKind writes;
  int (*run)(const Arguments &args);  // returns the exit status
};

extern const Command RENDER_COMMAND;
extern const Command CHECK_COMMAND;
extern const Command SCENERY_COMMAND;
extern const Command CATALOGUE_COMMAND;

// The whole help of `command`, its findings' codes listed each on a line of its own,
// the explanation under it.
std::string command_help(const Command &command);

// Says `reason` on standard error as "tarnby-level: REASON"; file names and file bytes
// in it are shown as terminal_text shows them.
void fail(const std::string &reason);

// Writes `text` to standard output; a failed write is kept for standard_output_written.
void print_out(const std::string &text);

// Flushes standard output; false, after saying "write error: REASON" with the errno of
// the first failed write, when anything meant for it was lost.
bool standard_output_written();

#endif
