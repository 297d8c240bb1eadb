// A finding of the level tool's checks, and its two printed forms: the compiler-style
// line for people and one JSON object a line for editors and build scripts.
#ifndef TARNBY_LEVEL_TOOL_FINDING_H
#define TARNBY_LEVEL_TOOL_FINDING_H

#include <cstdio>
#include <string>

struct Finding {
  int line;                     // from 1
  long long column;             // from 1, in bytes, as compilers count (lines may be long)
  const char *code;             // a stable identifier, listed in the command's help
  std::string message;
};

enum FindingFormat { FINDINGS_TEXT, FINDINGS_JSON };

// The finding as one line of `format`, line feed included: "FILE:LINE:COLUMN: message",
// or {"file":...,"line":...,"column":...,"code":...,"message":...}.
std::string finding_line(const std::string &file, const Finding &finding, FindingFormat format);

// printf's text of `pattern` and its arguments, however long.
std::string format_text(const char *pattern, ...) __attribute__((format(printf, 1, 2)));

// How a message names a file byte: printable ASCII as "character 'C'", anything else
// as "byte 0xHH".
std::string byte_name(unsigned char c);

// How a message names the catalogue entry `entry` of `tileCatalogue`: "tile 'NAME'".
std::string tile_name(int entry);

// Whether `a` stands before `b` in the file: by line, then column.
bool finding_before(const Finding &a, const Finding &b);

#endif
