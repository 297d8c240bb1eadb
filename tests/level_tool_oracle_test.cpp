// The oracle that ties the level tool to the editor: each demo level opened in the real
// editor under Xvfb, its editor view and preview read back from the window, and both
// compared with what `tarnby-level render` writes for the same file, pixel for pixel.
#include <gtest/gtest.h>

#include "tests/gui/harness.h"
#include "tests/level_tool_support.h"
#include "tests/picture_compare.h"

namespace {

const int VIEW_X = 200, VIEW_Y = 243, VIEW_W = 480, VIEW_H = 272;  // the editor view
const int PREVIEW_X = 5, PREVIEW_Y = 330, PREVIEW_W = 30, PREVIEW_H = 17;  // a level's cells

// Each demo level opened in a fresh editor (its file chooser then starts empty): the
// window shows exactly the tool's pictures of that file.
TEST(LevelToolOracle, EditorShowsWhatTheToolRenders) {
  for (const char *level : {"meadow.txt", "caverns.txt", "skyway.txt"}) {
    TestFolder scratch;
    const std::string &folder = scratch.path;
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
    EXPECT_EQ(compare_with_picture(view.rgb.data(), view.width, view.height,
                                   folder + "/.view.png"), "") << level;
    EXPECT_EQ(compare_with_picture(preview.rgb.data(), preview.width, preview.height,
                                   folder + "/.preview.png"), "") << level;
    ASSERT_TRUE(close_window(run.window));
    EXPECT_EQ(wait_for_exit(run), 0) << level;
  }
}

}  // namespace
