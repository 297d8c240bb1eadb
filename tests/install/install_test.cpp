// `cmake --install` of the build tree into a temporary DESTDIR, under a prefix of its
// own, then the installed programs run as a user runs them: the level tool from the
// installed demo folder, and the editor as its installed desktop entry starts it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/gui/harness.h"
#include "tests/level_tool_support.h"
#include "tests/picture_compare.h"

namespace {

namespace fs = std::filesystem;

const std::string PREFIX = "/opt/tarnby-install-test";
const std::string DEMO = PREFIX + "/share/tarnby-ed/demo";
const int VIEW_X = 200, VIEW_Y = 243, VIEW_W = 480, VIEW_H = 272;  // the editor view

// A fresh DESTDIR holding one installation; removed afterwards.
class Installed : public ::testing::Test {
 protected:
  TestFolder scratch;
  const std::string destdir = scratch.path;

  void SetUp() override {
    ASSERT_FALSE(destdir.empty());
    std::string command = "DESTDIR='" + destdir + "' '" TARNBY_CMAKE "' --install '" +
                          env_path("TARNBY_BUILD_DIR", "") + "' --prefix '" + PREFIX +
                          "' >'" + destdir + "/.install.log' 2>&1";
    ASSERT_EQ(system(command.c_str()), 0) << read_file(destdir + "/.install.log");
  }
  std::string staged(const std::string &path) const { return destdir + path; }
};

// The value of `key` in a desktop entry's text; "" when it has none.
std::string entry_value(const std::string &entry, const std::string &key) {
  size_t at = entry.find("\n" + key + "=");
  if (at == std::string::npos) return "";
  at += key.size() + 2;
  return entry.substr(at, entry.find('\n', at) - at);
}

// Run in the installed demo folder, the installed tool finds the installed catalogue and
// sprite sheet and renders the demo level as the golden picture shows it.
TEST_F(Installed, LevelToolRendersTheDemoLevelFromTheDemoFolder) {
  std::string out = destdir + "/meadow.png";
  std::string command = "cd '" + staged(DEMO) + "' && '" + staged(PREFIX + "/bin/tarnby-level") +
                        "' render meadow.txt '" + out + "'";
  ASSERT_EQ(system(command.c_str()), 0) << command;
  EXPECT_EQ(compare_pictures(out, source_file("tests/golden/meadow.png")), "");
}

// The desktop entry starts the installed editor in the demo folder of its own prefix; so
// started, the editor reads the demo game and shows the level as the golden picture does.
TEST_F(Installed, EditorStartsAsItsDesktopEntryStartsIt) {
  std::string entry = read_file(staged(PREFIX + "/share/applications/tarnby-ed.desktop"));
  // %f: a file manager's "Open With" hands it the level.
  ASSERT_EQ(entry_value(entry, "Exec"), PREFIX + "/bin/tarnby-ed %f");
  ASSERT_EQ(entry_value(entry, "Path"), DEMO);
  // The class the window shows (gui_startup_test), so the desktop pairs the two.
  ASSERT_EQ(entry_value(entry, "StartupWMClass"), "tarnby-ed");
  ASSERT_TRUE(fs::exists(staged(PREFIX + "/share/icons/hicolor/48x48/apps/" +
                                entry_value(entry, "Icon") + ".png")));
  EditorRun run;
  ASSERT_TRUE(launch_program(run, staged(PREFIX + "/bin/tarnby-ed"), staged(DEMO)));
  ASSERT_NE(wait_for_editor_window(run), 0ul);
  ASSERT_TRUE(wait_for_first_frame(run.window));
  Pixels blank = read_window_pixels(run.window, VIEW_X, VIEW_Y, VIEW_W, VIEW_H);
  ASSERT_TRUE(open_level(run, "meadow.txt"));
  ASSERT_TRUE(park_pointer(run.window));
  Pixels view = read_steady_pixels(run.window, VIEW_X, VIEW_Y, VIEW_W, VIEW_H, blank);
  EXPECT_EQ(compare_with_picture(view.rgb.data(), view.width, view.height,
                                 source_file("tests/golden/meadow.png")), "");
  ASSERT_TRUE(close_window(run.window));
  EXPECT_EQ(wait_for_exit(run), 0);
  EXPECT_EQ(run.output.substr(0, run.output.find('\n') + 1), "Loading in engine settings....\n");
  EXPECT_EQ(run.output.find("No scenery.txt"), std::string::npos) << run.output;
}

}  // namespace
