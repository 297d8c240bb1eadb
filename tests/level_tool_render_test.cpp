// `tarnby-level render` on real files: the demo levels against committed golden PNGs
// (compared after decoding, pixel for pixel), and a render that cannot complete leaving
// the earlier picture whole. Set TARNBY_UPDATE_GOLDEN=1 to write the goldens afresh.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>

#include "tests/level_tool_support.h"
#include "tests/picture_compare.h"

namespace {

bool updating_goldens() { return getenv("TARNBY_UPDATE_GOLDEN") != nullptr; }

// Each demo level renders, view and preview, to exactly its golden picture, and nothing
// of the editor's reader reaches standard output.
TEST(LevelToolRender, DemoLevelsMatchGoldenPictures) {
  TestFolder scratch;
  const std::string &folder = scratch.path;
  for (const std::string level : {"meadow", "caverns", "skyway"}) {
    ToolRun run = run_tool(folder, "render --assets '" + demo_path("") + "' --preview preview.png '" +
                                       demo_path(level + ".txt") + "' view.png");
    ASSERT_EQ(run.status, 0) << level << ": " << run.err;
    EXPECT_EQ(run.out, "") << level;
    EXPECT_EQ(run.err, "") << level;
    const std::pair<std::string, std::string> pictures[] = {
        {folder + "/view.png", source_file("tests/golden/" + level + ".png")},
        {folder + "/preview.png", source_file("tests/golden/" + level + "-preview.png")}};
    for (const auto &picture : pictures) {
      if (updating_goldens()) write_file(picture.second, read_file(picture.first));
      EXPECT_EQ(compare_pictures(picture.first, picture.second), "") << level;
    }
  }
}

// A picture written over an earlier file keeps that file's permission bits.
TEST(LevelToolRender, ReplacesAFileKeepingItsMode) {
  TestFolder scratch;
  const std::string &folder = scratch.path;
  write_file(folder + "/view.png", EARLIER_PICTURE);
  chmod((folder + "/view.png").c_str(), 0640);
  ToolRun run = run_tool(folder, "render --assets '" + demo_path("") + "' '" +
                                     demo_path("meadow.txt") + "' view.png");
  ASSERT_EQ(run.status, 0) << run.err;
  struct stat written;
  ASSERT_EQ(stat((folder + "/view.png").c_str(), &written), 0);
  EXPECT_EQ(written.st_mode & 07777, 0640u);
  EXPECT_EQ(compare_pictures(folder + "/view.png", source_file("tests/golden/meadow.png")), "");
  EXPECT_EQ(folder_names(folder), (std::set<std::string>{"view.png"}));
}

struct FailureCase {
  const char *description;
  std::string prefix;           // shell words before the command
  std::string args;             // after "render"
  std::string err;
};

// A render that cannot read its inputs or write its picture says so in one line, exits
// 2 and leaves the earlier "out.png" as it was, with no temporary file beside it.
TEST(LevelToolRender, FailuresLeaveTheEarlierPicture) {
  TestFolder scratch;
  const std::string &folder = scratch.path;
  std::string demo = "--assets '" + demo_path("") + "' ";
  std::string level = "'" + demo_path("meadow.txt") + "' ";
  mkdir((folder + "/nosheet").c_str(), 0755);
  write_file(folder + "/nosheet/Scenery.txt", read_file(demo_path("Scenery.txt")));
  mkdir((folder + "/badsheet").c_str(), 0755);
  write_file(folder + "/badsheet/Scenery.txt", read_file(demo_path("Scenery.txt")));
  write_file(folder + "/badsheet/gfx.png", "\x89PNG\r\n\x1a\n but no more");
  write_file(folder + "/plain", "a file, not a folder");
  mkdir((folder + "/fifosheet").c_str(), 0755);
  write_file(folder + "/fifosheet/Scenery.txt", read_file(demo_path("Scenery.txt")));
  mkfifo((folder + "/fifosheet/gfx.png").c_str(), 0644);
  const FailureCase cases[] = {
      {"the file-size limit stops the write", "ulimit -f 1;", demo + level + "out.png",
       "tarnby-level: cannot write 'out.png': File too large\n"},
      {"the preview's write fails after the view's", "", demo + "--preview plain/p.png " + level + "v.png",
       "tarnby-level: cannot write 'plain/p.png': Not a directory\n"},
      {"no catalogue", "", level + "out.png",
       "tarnby-level: cannot read 'Scenery.txt': No such file or directory\n"},
      {"no sprite sheet", "", "--assets nosheet " + level + "out.png",
       "tarnby-level: cannot read 'nosheet/gfx.png': No such file or directory\n"},
      {"a sprite sheet that does not decode", "", "--assets badsheet " + level + "out.png",
       "tarnby-level: cannot read 'badsheet/gfx.png': not a PNG picture the editor can use\n"},
      // Refused at once: a wait for a writer would hang the render.
      {"a FIFO for a sprite sheet", "timeout 20", "--assets fifosheet " + level + "out.png",
       "tarnby-level: cannot read 'fifosheet/gfx.png': No such device\n"},
      {"a missing level", "", demo + "missing.txt out.png",
       "tarnby-level: cannot read 'missing.txt': No such file or directory\n"},
      {"no picture named", "", demo + level,
       "tarnby-level: render takes a level and a picture file (see --help)\n"},
      {"an option without its value", "", level + "out.png --preview",
       "tarnby-level: option '--preview' needs a value\n"},
  };
  for (const FailureCase &c : cases) {
    write_file(folder + "/out.png", EARLIER_PICTURE);
    ToolRun run = run_tool(folder, "render " + c.args, c.prefix);
    EXPECT_EQ(run.status, 2) << "case: " << c.description;
    EXPECT_EQ(run.out, "") << "case: " << c.description;
    EXPECT_EQ(run.err, c.err) << "case: " << c.description;
    EXPECT_EQ(read_file(folder + "/out.png"), EARLIER_PICTURE) << "case: " << c.description;
    unlink((folder + "/v.png").c_str());
    EXPECT_EQ(folder_names(folder),
              (std::set<std::string>{"out.png", "plain", "nosheet", "badsheet", "fifosheet"}))
        << "case: " << c.description;
  }
}

}  // namespace
