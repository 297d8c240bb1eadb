// The level tool's text forms on their own: UTF-8 for JSON, HTML text, terminal text,
// base64 and the messages' formatter, for inputs that come from files nobody checked
// (control bytes, quotes, broken UTF-8, any length).
#include <gtest/gtest.h>

#include <string>

#include "tools/level_tool/escape.h"
#include "tools/level_tool/finding.h"

namespace {

struct TextCase {
  const char *description;
  std::string in;
  std::string utf8;             // utf8_text(in)
  std::string html;             // html_text(in)
};

const TextCase TEXT_CASES[] = {
    {"plain text", "Rope bridge", "Rope bridge", "Rope bridge"},
    {"the empty text", "", "", ""},
    {"quotes and backslash", "a\"b'c\\d", "a\"b'c\\d", "a&quot;b&#39;c\\d"},
    {"markup", "<b>&amp;</b>", "<b>&amp;</b>", "&lt;b&gt;&amp;amp;&lt;/b&gt;"},
    {"short escapes", "\b\f\n\r\t", "\b\f\n\r\t", "\xEF\xBF\xBD\xEF\xBF\xBD\n\xEF\xBF\xBD\t"},
    {"other control bytes and DEL", std::string("\0\x01\x1f\x7f", 4),
     std::string("\0\x01\x1f\x7f", 4), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},

    // Well-formed UTF-8 passes through, two to four bytes long.
    {"UTF-8", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8C\xB3", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8C\xB3",
     "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8C\xB3"},
    {"the last code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},

    // Any other byte above 127 is read as its Latin-1 character.
    {"a Latin-1 byte", "Caf\xE9", "Caf\xC3\xA9", "Caf\xC3\xA9"},
    {"a lone continuation byte", "\x80", "\xC2\x80", "\xC2\x80"},
    {"a sequence cut short at the end", "\xE2\x82", "\xC3\xA2\xC2\x82", "\xC3\xA2\xC2\x82"},
    {"a sequence cut short by ASCII", "\xC3" "A", "\xC3\x83" "A", "\xC3\x83" "A"},
    {"an overlong form", "\xC0\xAF", "\xC3\x80\xC2\xAF", "\xC3\x80\xC2\xAF"},
    {"an overlong three-byte form", "\xE0\x80\xAF", "\xC3\xA0\xC2\x80\xC2\xAF",
     "\xC3\xA0\xC2\x80\xC2\xAF"},
    {"a surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
    {"above U+10FFFF", "\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80",
     "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},
    {"0xFF", "\xFF", "\xC3\xBF", "\xC3\xBF"},
};

// Each input gives exactly its UTF-8 text and its HTML text.
TEST(LevelToolText, Utf8AndHtml) {
  for (const TextCase &c : TEXT_CASES) {
    EXPECT_EQ(utf8_text(c.in), c.utf8) << "case: " << c.description;
    EXPECT_EQ(html_text(c.in), c.html) << "case: " << c.description;
  }
}

// A terminal is sent no control character from a file: each of its bytes is written
// out as \xHH; everything else is left as the file has it.
TEST(LevelToolText, TerminalText) {
  const std::pair<std::string, std::string> cases[] = {
      {"Rope bridge 'x' \\ \"", "Rope bridge 'x' \\ \""},
      {"\x1b[31mred\x1b]0;title\x07", "\\x1b[31mred\\x1b]0;title\\x07"},
      {std::string("\0\t\n\r\x7f", 5), "\\x00\\x09\\x0a\\x0d\\x7f"},
      {"C1 as UTF-8: \xC2\x9B" "2J, as a byte: \x9B" "2J", "C1 as UTF-8: \\xc2\\x9b2J, as a byte: \\x9b2J"},
      {"Caf\xC3\xA9 \xC2\xA0 Caf\xE9 \xE2\x82\xAC", "Caf\xC3\xA9 \xC2\xA0 Caf\xE9 \xE2\x82\xAC"},
  };
  for (const auto &c : cases) EXPECT_EQ(terminal_text(c.first), c.second) << c.first;
}

// RFC 4648's test vectors, and every byte value in one run.
TEST(LevelToolText, Base64) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},         {"f", "Zg=="},        {"fo", "Zm8="},        {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto &v : vectors)
    EXPECT_EQ(base64(reinterpret_cast<const unsigned char *>(v.first.data()), v.first.size()), v.second)
        << v.first;
  const unsigned char bytes[] = {0x00, 0xFF, 0xFE, 0x80, 0x7F, 0xFB, 0xEF};
  EXPECT_EQ(base64(bytes, sizeof bytes), "AP/+gH/77w==");
}

// A message is as long as its parts, however long they are: none is cut.
TEST(LevelToolText, FormattedTextIsWhole) {
  const std::string name(1000, 'N');
  EXPECT_EQ(format_text("tile '%s' at %d", name.c_str(), 7), "tile '" + name + "' at 7");
  EXPECT_EQ(format_text("%s", ""), "");
}

}  // namespace
