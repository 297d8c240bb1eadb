// The oracle that ties the level tool to the editor: each demo level opened in the real
// editor under Xvfb, its editor view and preview read back from the window, and both
// compared with what `tarnby-level render` writes for the same file, pixel for pixel.
#include <FL/Fl_PNG_Image.H>
#include <gtest/gtest.h>

#include "tests/gui/harness.h"
#include "tests/level_tool_support.h"

namespace {

const int VIEW_X = 200, VIEW_Y = 243, VIEW_W = 480, VIEW_H = 272;  // the editor view
const int PREVIEW_X = 5, PREVIEW_Y = 330, PREVIEW_W = 30, PREVIEW_H = 17;  // a level's cells

// Where the window's pixels first differ from the tool's picture; empty when equal.
std::string compare_with_picture(const Pixels &window, const std::string &picturePath) {
  Fl_PNG_Image picture(picturePath.c_str());
  if (picture.w() != window.width || picture.h() != window.height || picture.d() != 3)
    return "picture " + std::to_string(picture.w()) + "x" + std::to_string(picture.h()) +
           ", window area " + std::to_string(window.width) + "x" + std::to_string(window.height);
  const unsigned char *p = (const unsigned char *)picture.data()[0];
  for (int y = 0; y < window.height; y++)
    for (int x = 0; x < window.width; x++) {
      const unsigned char *a = window.at(x, y), *b = p + 3 * (y * window.width + x);
      if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2])
        return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): window " +
               std::to_string(a[0]) + "," + std::to_string(a[1]) + "," + std::to_string(a[2]) +
               ", tool " + std::to_string(b[0]) + "," + std::to_string(b[1]) + "," +
               std::to_string(b[2]);
    }
  return "";
}

// Each demo level opened in a fresh editor (its file chooser then starts empty): the
// window shows exactly the tool's pictures of that file.
TEST(LevelToolOracle, EditorShowsWhatTheToolRenders) {
  for (const char *level : {"meadow.txt", "caverns.txt", "skyway.txt"}) {
    std::string folder = make_test_folder();
    ASSERT_TRUE(copy_demo_file(folder, "Scenery.txt") && copy_demo_file(folder, "gfx.png") &&
                copy_demo_file(folder, level));
    ToolRun tool =
        run_tool(folder, std::string("render --preview .preview.png ") + level + " .view.png");
    ASSERT_EQ(tool.status, 0) << level << ": " << tool.err;
    EditorRun run;
    ASSERT_TRUE(launch_editor(run, folder));
    ASSERT_NE(wait_for_editor_window(run), 0ul);
    ASSERT_TRUE(wait_for_first_frame(run.window));
    // What the view and the preview show before the level, so its own picture is awaited.
    Pixels blankView = read_window_pixels(run.window, VIEW_X, VIEW_Y, VIEW_W, VIEW_H);
    Pixels blankPreview =
        read_window_pixels(run.window, PREVIEW_X, PREVIEW_Y, PREVIEW_W, PREVIEW_H);
    ASSERT_TRUE(open_level(run, level)) << level;
    ASSERT_TRUE(park_pointer(run.window));
    Pixels view = read_steady_pixels(run.window, VIEW_X, VIEW_Y, VIEW_W, VIEW_H, blankView);
    Pixels preview =
        read_steady_pixels(run.window, PREVIEW_X, PREVIEW_Y, PREVIEW_W, PREVIEW_H, blankPreview);
    EXPECT_EQ(compare_with_picture(view, folder + "/.view.png"), "") << level;
    EXPECT_EQ(compare_with_picture(preview, folder + "/.preview.png"), "") << level;
    ASSERT_TRUE(close_window(run.window));
    EXPECT_EQ(wait_for_exit(run), 0) << level;
  }
}

}  // namespace
