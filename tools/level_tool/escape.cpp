// The escapers behind escape.h. Both text forms share one reading of the bytes: the
// length of the well-formed UTF-8 sequence at each byte, or none.
#include "tools/level_tool/escape.h"

#include <cstdio>

namespace {

// The length of the well-formed UTF-8 sequence that starts `bytes[at]` (RFC 3629: no
// overlong forms, no surrogates, nothing above U+10FFFF); 0 when none starts there.
size_t utf8_length(const std::string &bytes, size_t at) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes.data()) + at;
  const size_t left = bytes.size() - at;
  auto continuation = [&](size_t i) { return i < left && (p[i] & 0xC0) == 0x80; };
  if (p[0] < 0x80) return 1;
  if (p[0] >= 0xC2 && p[0] <= 0xDF) return continuation(1) ? 2 : 0;
  if (p[0] >= 0xE0 && p[0] <= 0xEF) {
    if (!continuation(1) || !continuation(2)) return 0;
    if (p[0] == 0xE0 && p[1] < 0xA0) return 0;  // overlong
    if (p[0] == 0xED && p[1] >= 0xA0) return 0;  // surrogates
    return 3;
  }
  if (p[0] >= 0xF0 && p[0] <= 0xF4) {
    if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
    if (p[0] == 0xF0 && p[1] < 0x90) return 0;  // overlong
    if (p[0] == 0xF4 && p[1] >= 0x90) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

// The UTF-8 form of the Latin-1 character `c` (0x80 to 0xFF).
std::string latin1_as_utf8(unsigned char c) {
  return {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
}

// The HTML form of one ASCII byte.
std::string html_ascii(unsigned char c) {
  switch (c) {
  case '&': return "&amp;";
  case '<': return "&lt;";
  case '>': return "&gt;";
  case '"': return "&quot;";
  case '\'': return "&#39;";
  case '\t': case '\n': return std::string(1, static_cast<char>(c));
  default: return c < 0x20 || c == 0x7F ? "\xEF\xBF\xBD" : std::string(1, static_cast<char>(c));
  }
}

// `bytes` with each ASCII byte through `ascii`, well-formed sequences kept and every
// other byte read as Latin-1; `latin1` gives the form of such a byte.
template <typename Ascii, typename Latin1>
std::string convert(const std::string &bytes, Ascii ascii, Latin1 latin1) {
  std::string out;
  for (size_t at = 0; at < bytes.size();) {
    unsigned char c = bytes[at];
    size_t length = utf8_length(bytes, at);
    if (length == 1)
      out += ascii(c);
    else if (length > 1)
      out.append(bytes, at, length);
    else
      out += latin1(c);
    at += length ? length : 1;
  }
  return out;
}

}  // namespace

std::string utf8_text(const std::string &bytes) {
  return convert(bytes, [](unsigned char c) { return std::string(1, static_cast<char>(c)); },
                 latin1_as_utf8);
}

std::string html_text(const std::string &bytes) {
  return convert(bytes, html_ascii, latin1_as_utf8);
}

std::string terminal_text(const std::string &bytes) {
  std::string out;
  auto escaped = [&](size_t at, size_t length) {
    for (size_t i = at; i < at + length; i++) {
      char text[8];
      snprintf(text, sizeof text, "\\x%02x", static_cast<unsigned char>(bytes[i]));
      out += text;
    }
  };
  for (size_t at = 0; at < bytes.size();) {
    const unsigned char c = bytes[at];
    const size_t length = utf8_length(bytes, at);
    const bool control = length == 1 ? c < 0x20 || c == 0x7F
                         : length == 2 ? c == 0xC2 && static_cast<unsigned char>(bytes[at + 1]) < 0xA0
                         : length == 0 && c >= 0x80 && c < 0xA0;
    if (control)
      escaped(at, length ? length : 1);
    else
      out.append(bytes, at, length ? length : 1);
    at += length ? length : 1;
  }
  return out;
}

std::string base64(const unsigned char *bytes, size_t size) {
  static const char DIGITS[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((size + 2) / 3 * 4);
  for (size_t i = 0; i < size; i += 3) {
    unsigned long group = static_cast<unsigned long>(bytes[i]) << 16;
    if (i + 1 < size) group |= static_cast<unsigned long>(bytes[i + 1]) << 8;
    if (i + 2 < size) group |= bytes[i + 2];
    out += DIGITS[group >> 18 & 63];
    out += DIGITS[group >> 12 & 63];
    out += i + 1 < size ? DIGITS[group >> 6 & 63] : '=';
    out += i + 2 < size ? DIGITS[group & 63] : '=';
  }
  return out;
}
