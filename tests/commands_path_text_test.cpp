// How a dialog shows a path, in-process: the file name and its folder apart, each cut in
// the middle to its room, measured here one unit a character (a 'W' three), so that the
// cut is the measure's and not a count of bytes.
#include <gtest/gtest.h>

#include <string>

#include "app/path_text.h"

namespace {

double test_width(const std::string &text) {
  double width = 0;
  for (char c : text)
    if (!continues_character(c)) width += c == 'W' ? 3 : 1;
  return width;
}

struct ShortenCase {
  const char *description;
  std::string text;
  double room;
  std::string shown;
};

const ShortenCase shortenCases[] = {
    {"a text that fits stays whole", "level.txt", 9, "level.txt"},
    {"an empty text stays empty", "", 0, ""},
    {"one too many cuts the middle", "abcdefghij", 9, "abc...hij"},
    {"the end keeps the odd character", "abcdefghij", 8, "ab...hij"},
    {"a room for the dots alone", "abcdefghij", 3, "..."},
    {"no room at all still shows the dots", "abcdefghij", 0, "..."},
    {"UTF-8 characters are never cut apart", "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6\xc3\xbc",
     5, "\xc3\xa4...\xc3\xbc"},
    {"wide characters take their width", "WWWWaaaa", 8, "W...aa"},
};

void PrintTo(const ShortenCase &c, std::ostream *out) { *out << c.description; }

class PathShortening : public testing::TestWithParam<ShortenCase> {};

TEST_P(PathShortening, CutsTheMiddleToTheRoom) {
  const ShortenCase &c = GetParam();
  const std::string shown = shorten_in_middle(c.text, c.room, test_width);
  EXPECT_EQ(shown, c.shown);
  if (c.text.size() > 0) {
    EXPECT_TRUE(test_width(shown) <= c.room || shown == "...");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PathShortening, testing::ValuesIn(shortenCases));

struct SplitCase {
  const char *description;
  std::string path;
  std::string name, folder;
};

const SplitCase splitCases[] = {
    {"an absolute path", "/game/levels/one.txt", "one.txt", "/game/levels"},
    {"a file in the root", "/one.txt", "one.txt", "/"},
    {"a bare name is in the working folder", "one.txt", "one.txt", "/work"},
    {"a relative path counts from the working folder", "sub/one.txt", "one.txt", "/work/sub"},
};

TEST(PathSplit, NamesTheFileAndItsFolder) {
  for (const SplitCase &c : splitCases) {
    PathParts parts = split_path(c.path, "/work");
    EXPECT_EQ(parts.name, c.name) << c.description;
    EXPECT_EQ(parts.folder, c.folder) << c.description;
  }
}

// A path of 250 characters in a folder of 230: each part is cut to its own room, the
// folder's last part and the file's extension kept.
TEST(PathSplit, FitsEachPartToItsRoom) {
  const std::string folder = "/home/designer/" + std::string(200, 'd') + "/levels/the-last-one";
  const std::string path = folder + "/a-long-level-name.txt";
  PathParts parts = fit_path(path, "/work", 12, 40, test_width);
  EXPECT_EQ(parts.name, "a-lo...e.txt");
  EXPECT_EQ(parts.folder, "/home/designer/ddd...levels/the-last-one");
}

}  // namespace
