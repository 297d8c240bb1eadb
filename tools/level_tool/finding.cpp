// The printed forms of a finding. JSON is written by nlohmann's library, never pasted
// text: messages quote file bytes (tile names, characters) that may be anything.
#include "tools/level_tool/finding.h"

#include <cstdarg>

#include <nlohmann/json.hpp>

#include "catalogue/catalogue.h"
#include "tools/level_tool/escape.h"

std::string finding_line(const std::string &file, const Finding &finding, FindingFormat format) {
  const std::string line = std::to_string(finding.line), column = std::to_string(finding.column);
  if (format == FINDINGS_TEXT)
    return terminal_text(file + ":" + line + ":" + column + ": " + finding.message) + "\n";
  nlohmann::ordered_json object;
  object["file"] = utf8_text(file);
  object["line"] = finding.line;
  object["column"] = finding.column;
  object["code"] = finding.code;
  object["message"] = utf8_text(finding.message);
  return object.dump() + "\n";
}

bool finding_before(const Finding &a, const Finding &b) {
  return a.line != b.line ? a.line < b.line : a.column < b.column;
}

std::string format_text(const char *pattern, ...) {
  va_list args, again;
  va_start(args, pattern);
  va_copy(again, args);
  const int length = vsnprintf(nullptr, 0, pattern, args);
  va_end(args);
  std::string text(length > 0 ? length : 0, '\0');
  // The terminator's byte past size() is the string's own, so the whole text fits.
  if (length > 0) vsnprintf(&text[0], text.size() + 1, pattern, again);
  va_end(again);
  return text;
}

std::string byte_name(unsigned char c) {
  if (c >= 0x20 && c < 0x7f) return format_text("character '%c'", c);
  return format_text("byte 0x%02X", c);
}

std::string tile_name(int entry) {
  return format_text("tile '%s'", tileCatalogue.entries[entry].name);
}
