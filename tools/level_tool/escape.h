// The text forms the level tool writes besides plain lines: UTF-8 for the JSON library,
// HTML text for the catalogue page, base64 for the pictures inlined in that page, and
// text a terminal may be sent.
// The bytes come from files we do not control, so every form is valid for any input.
#ifndef TARNBY_LEVEL_TOOL_ESCAPE_H
#define TARNBY_LEVEL_TOOL_ESCAPE_H

#include <string>

// `bytes` as well-formed UTF-8: well-formed sequences pass through; a byte that starts
// no well-formed sequence is taken as the Latin-1 character of its code (0xE9 gives
// U+00E9), so that no byte is lost and JSON, which needs UTF-8, can carry any name.
std::string utf8_text(const std::string &bytes);

// `bytes` as HTML text: '&', '<', '>', '"' and '\'' as character references, control
// characters other than tab and line feed as U+FFFD, bytes outside well-formed UTF-8
// as their Latin-1 characters, as utf8_text reads them.
std::string html_text(const std::string &bytes);

// `bytes` as a terminal may show them: control characters (C0, DEL, and C1 both as raw
// bytes and as UTF-8) as "\xHH" for each of their bytes, everything else unchanged,
// so that no file can send a terminal an escape sequence through the tool's lines.
std::string terminal_text(const std::string &bytes);

// `size` bytes in base64 (RFC 4648, with '=' padding, no line breaks).
std::string base64(const unsigned char *bytes, size_t size);

#endif
