// Every image of the PNG conformance suite (the corrupt ones included) as a sprite
// sheet: the level tool's decoder and the editor's each give the toolkit's bytes for it,
// in-process. With a dozen of them, one of each kind the toolkit decodes to, the real
// editor starts, a New level shows in the editor view and the preview exactly as the
// composition of that sheet gives it, and it exits with 0: what it draws depends on a
// file only through those bytes.
#include <gtest/gtest.h>

#include <FL/Fl_PNG_Image.H>
#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/gui/harness.h"
#include "views/views.h"

namespace {

const char *const SCENERY =
    "[Sky]\nShortForm = .\nOver = 29\nDown = 9\nWidth = 0\nHeight = 0\n"
    "[Wide]\nShortForm = w\nOver = 0\nDown = 0\nWidth = 2\nHeight = 1\n"
    "[End]\nShortForm = E\n";

std::vector<std::string> suite_files() {
  std::vector<std::string> names;
  if (DIR *d = opendir(source_path("tests/pngsuite").c_str())) {
    while (dirent *e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".png") == 0) names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool copy_file(const std::string &from, const std::string &to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  out << in.rdbuf();
  return in && out.good();
}

// Answers the New command's two size prompts with their default, 128.
bool make_new_level(unsigned long window) {
  if (!press_keys(window, "ctrl+n")) return false;
  for (int k = 0; k < 2; k++) {
    unsigned long dialog = wait_for_new_window({window});
    if (!dialog || !press_keys(dialog, "Return") || !wait_for_window_gone(dialog)) return false;
  }
  return true;
}

bool same_pixels(const Pixels &shown, const std::vector<unsigned char> &expected) {
  return shown.rgb == expected;
}

// Whether `sheet` holds the same image as `expected`, byte for byte.
void expect_same_sheet(const SheetImage &sheet, const SheetImage &expected) {
  ASSERT_EQ(sheet.pixels != nullptr, expected.pixels != nullptr);
  if (!sheet.pixels) return;
  ASSERT_EQ(sheet.width, expected.width);
  ASSERT_EQ(sheet.height, expected.height);
  ASSERT_EQ(sheet.depth, expected.depth);
  size_t size = static_cast<size_t>(sheet.width) * sheet.height * sheet.depth;
  EXPECT_TRUE(std::equal(sheet.pixels, sheet.pixels + size, expected.pixels));
}

// One of each depth the toolkit decodes to (grey; grey and alpha; colour; colour and
// alpha), from 1 and 16 bits a sample, a palette and a transparent colour, interlaced,
// smaller than a cell and of an odd size, and two that give no sheet (a corrupt image,
// not a PNG at all).
const std::string EDITOR_FILES[] = {
    "basn0g01.png", "basn0g16.png", "basn4a08.png", "basi4a16.png",
    "basn2c08.png", "basn3p04.png", "s01n3p01.png", "s39i3p04.png",
    "basn6a16.png", "tbrn2c08.png", "xcsn0g01.png", "xs1n0g01.png",
};

// A file's name as a test's name: its letters and digits.
std::string case_name(const ::testing::TestParamInfo<std::string> &info) {
  std::string n = info.param.substr(0, info.param.size() - 4);
  std::replace_if(n.begin(), n.end(), [](char c) { return !isalnum(c); }, '_');
  return n;
}

class PngSuite : public ::testing::TestWithParam<std::string> {};
class PngSuiteInEditor : public ::testing::TestWithParam<std::string> {};

}  // namespace

TEST(PngSuiteFiles, TheSuiteIsThere) { EXPECT_GT(suite_files().size(), 150u); }

// The level tool decodes sheets with libpng alone; every byte must be what the editor's
// toolkit image holds.
TEST_P(PngSuite, DecodesAsTheToolkitDoes) {
  const std::string png = source_path("tests/pngsuite/" + GetParam());
  Fl_PNG_Image toolkit(png.c_str());
  const SheetImage expected = toolkit_sheet_view(&toolkit);
  std::unique_ptr<DecodedSheet> decoded = decode_sheet(png.c_str());
  expect_same_sheet(sheet_view(decoded.get()), expected);
}

// The editor hands the bytes it read, once bounded, to the toolkit.
TEST_P(PngSuite, TheEditorDecodesAsTheToolkitDoes) {
  const std::string png = source_path("tests/pngsuite/" + GetParam());
  Fl_PNG_Image toolkit(png.c_str());
  std::string bytes;
  ASSERT_TRUE(read_sheet_file(png.c_str(), bytes));
  std::unique_ptr<Fl_PNG_Image> editor(
      decode_toolkit_sheet(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size()));
  expect_same_sheet(toolkit_sheet_view(editor.get()), toolkit_sheet_view(&toolkit));
}

TEST_P(PngSuiteInEditor, StartsDrawsAndExits) {
  const std::string png = source_path("tests/pngsuite/" + GetParam());
  TestFolder scratch;
  const std::string &folder = scratch.path;
  ASSERT_FALSE(folder.empty());
  ASSERT_TRUE(write_text_file(folder, "Scenery.txt", SCENERY));
  ASSERT_TRUE(copy_file(png, folder + "/gfx.png"));

  // What the editor must show for a new 128 x 128 level, decoded here by the toolkit.
  Fl_PNG_Image decoded(png.c_str());
  const SheetImage sheet = toolkit_sheet_view(&decoded);
  std::vector<int> zeros(128 * 128, 0);
  const LevelMap level = {128, 128, 0, 0, zeros.data(), zeros.data()};
  std::vector<unsigned char> view(VIEW_WIDTH * VIEW_HEIGHT * 3);
  compose_view(sheet, level, view.data());
  std::vector<unsigned char> preview(180 * 190 * 3, 0);
  std::vector<unsigned char> cells(128 * 128 * 3);
  compose_preview(sheet, level, 128, 128, cells.data());
  for (int y = 0; y < 128; y++)
    std::copy_n(&cells[y * 128 * 3], 128 * 3, &preview[y * 180 * 3]);

  EditorRun run;
  ASSERT_TRUE(launch_editor(run, folder));
  ASSERT_NE(wait_for_editor_window(run), 0ul);
  ASSERT_TRUE(wait_for_first_frame(run.window));
  ASSERT_TRUE(make_new_level(run.window));
  EXPECT_TRUE(wait_until([&] {
    return same_pixels(read_window_pixels(run.window, 200, 243, VIEW_WIDTH, VIEW_HEIGHT), view);
  })) << "editor view";
  // Without a sheet the preview draws nothing at all.
  if (sheet.pixels) {
    EXPECT_TRUE(wait_until([&] {
      return same_pixels(read_window_pixels(run.window, 5, 330, 180, 190), preview);
    })) << "preview";
  }
  ASSERT_TRUE(close_window(run.window));
  EXPECT_EQ(wait_for_exit(run), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, PngSuite, ::testing::ValuesIn(suite_files()), case_name);
INSTANTIATE_TEST_SUITE_P(Files, PngSuiteInEditor, ::testing::ValuesIn(EDITOR_FILES), case_name);
