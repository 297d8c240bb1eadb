// The real editor with every image of the PNG conformance suite (the corrupt ones
// included) as its sprite sheet: it decodes each to the toolkit's bytes, starts, a New
// level shows in the editor view and the preview exactly as the composition of that
// sheet gives it, and it exits with 0.
#include <gtest/gtest.h>

#include <FL/Fl_PNG_Image.H>
#include <dirent.h>

#include <algorithm>
#include <fstream>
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

class PngSuite : public ::testing::TestWithParam<std::string> {};

}  // namespace

TEST(PngSuiteFiles, TheSuiteIsThere) { EXPECT_GT(suite_files().size(), 150u); }

// The level tool decodes sheets with libpng alone; every byte must be what the editor's
// toolkit image holds.
TEST_P(PngSuite, DecodesAsTheToolkitDoes) {
  const std::string png = source_path("tests/pngsuite/" + GetParam());
  Fl_PNG_Image toolkit(png.c_str());
  const SheetImage expected = toolkit_sheet_view(&toolkit);
  std::unique_ptr<DecodedSheet> decoded = decode_sheet(png.c_str());
  const SheetImage sheet = sheet_view(decoded.get());
  ASSERT_EQ(sheet.pixels != nullptr, expected.pixels != nullptr);
  if (!sheet.pixels) return;
  ASSERT_EQ(sheet.width, expected.width);
  ASSERT_EQ(sheet.height, expected.height);
  ASSERT_EQ(sheet.depth, expected.depth);
  size_t size = static_cast<size_t>(sheet.width) * sheet.height * sheet.depth;
  EXPECT_TRUE(std::equal(sheet.pixels, sheet.pixels + size, expected.pixels));
}

TEST_P(PngSuite, EditorStartsDrawsAndExits) {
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

INSTANTIATE_TEST_SUITE_P(Files, PngSuite, ::testing::ValuesIn(suite_files()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                           std::string n = info.param.substr(0, info.param.size() - 4);
                           std::replace_if(n.begin(), n.end(),
                                           [](char c) { return !isalnum(c); }, '_');
                           return n;
                         });
