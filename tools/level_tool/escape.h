// The text forms the level tool writes besides plain lines: JSON strings for machines,
// HTML text for the catalogue page, and base64 for the pictures inlined in that page.
// The bytes come from files we do not control, so every form is valid for any input.
#ifndef TARNBY_LEVEL_TOOL_ESCAPE_H
#define TARNBY_LEVEL_TOOL_ESCAPE_H

#include <string>

// `bytes` as a JSON string, quotes included. Well-formed UTF-8 passes through; a byte
// that starts no well-formed sequence is taken as the Latin-1 character of its code
// (0xE9 gives "\u00e9"), so the result is always valid JSON and loses no byte.
// Control characters are escaped (\n, \t, ... or \u00XX), as are '"' and '\'.
std::string json_string(const std::string &bytes);

// `bytes` as HTML text: '&', '<', '>', '"' and '\'' as character references, control
// characters other than tab and line feed as U+FFFD, bytes outside well-formed UTF-8
// as their Latin-1 characters, as json_string reads them.
std::string html_text(const std::string &bytes);

// `bytes` as a terminal may show them: control characters (C0, DEL, and C1 both as raw
// bytes and as UTF-8) as "\xHH" for each of their bytes, everything else unchanged,
// so that no file can send a terminal an escape sequence through the tool's lines.
std::string terminal_text(const std::string &bytes);

// `size` bytes in base64 (RFC 4648, with '=' padding, no line breaks).
std::string base64(const unsigned char *bytes, size_t size);

#endif
