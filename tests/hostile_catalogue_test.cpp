// Hostile "Scenery.txt" files, read through load_scenery from a real file: each case
// names what the parse must make of the hostile part, and the whole catalogue must
// equal that of a tame file holding only the result, so that nothing else changed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "catalogue/catalogue.h"

namespace {

// Loads `text` as "Scenery.txt" in a fresh folder; returns what was printed.
std::string load(const std::string &text) {
  const char *build = getenv("TARNBY_BUILD_DIR");
  std::string folder = std::string(build ? build : "/tmp") + "/hostile-catalogue-XXXXXX";
  if (!mkdtemp(&folder[0])) return "mkdtemp failed";
  std::ofstream(folder + "/Scenery.txt", std::ios::binary) << text;
  char previous[4096];
  if (!getcwd(previous, sizeof previous) || chdir(folder.c_str()) != 0) return "chdir failed";
  memset(&tileCatalogue, 0, sizeof tileCatalogue);
  testing::internal::CaptureStdout();
  load_scenery();
  fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();
  if (chdir(previous) != 0) return "chdir back failed";
  unlink((folder + "/Scenery.txt").c_str());
  rmdir(folder.c_str());
  return out;
}

const std::string LOADED = "Loading in engine settings....\n";

std::string sections(int count) {
  std::string text;
  for (int i = 0; i < count; i++)
    text += "[S" + std::to_string(i) + "]\nShortForm = " + char(33 + i % 90) + "\nOver = " +
            std::to_string(i) + "\n";
  return text;
}

struct HostileCase {
  const char *description;
  std::string hostile;          // the file as written
  std::string tame;             // a file that must give the same catalogue
  void (*adjust)(TileCatalogue &);  // what the hostile file adds to the tame one's, if anything
  std::string printed;          // the whole console output of the hostile file
};

const HostileCase CASES[] = {
    {"a comment line of 300 characters stays one line",
     "[A]\n/" + std::string(253, 'x') + "Over = 9\nOver = 1\n[B]\n",
     "[A]\nOver = 1\n[B]\n", nullptr, LOADED},
    {"an attribute line of 100,000 characters",
     "[A]\nOver = 5" + std::string(99992, ' ') + "\n[B]\n", "[A]\nOver = 5\n[B]\n", nullptr,
     LOADED},
    {"a section name of 100,000 characters keeps its first 127",
     "[" + std::string(100000, 'n') + "]\n[B]\n", "[" + std::string(127, 'n') + "]\n[B]\n",
     nullptr, LOADED},
    {"a section name of 200 characters keeps its first 127",
     "[" + std::string(200, 'n') + "]\n[B]\n", "[" + std::string(127, 'n') + "]\n[B]\n", nullptr,
     LOADED},
    {"a zero byte ends a section name", std::string("[A\0B]\n[C]\n", 10), "[A]\n[C]\n", nullptr,
     LOADED},
    {"a zero byte as the short form claims character 0",
     std::string("[A]\nShortForm = \0\n[B]\n", 22), "[A]\nShortForm = \n[B]\n", nullptr, LOADED},
    {"a zero byte in a number ends it", std::string("[A]\nOver = 4\0" "2\n[B]\n", 17),
     "[A]\nOver = 4\n[B]\n", nullptr, LOADED},
    {"300 sections keep the first 256, the rest skipped whole", sections(300), sections(256),
     nullptr, LOADED},
    {"frame 0 sets the entry and no frame", "[A]\n{Frame.0}\nOver = 3\n[B]\n",
     "[A]\nOver = 3\n[B]\n", nullptr, LOADED},
    {"frame 7 sets the entry, has no slot, and is the highest frame",
     "[A]\n{Frame.7}\nOver = 3\n[B]\n", "[A]\nOver = 3\n[B]\n",
     [](TileCatalogue &c) { c.entries[0].highestFrame = 7; }, LOADED},
    {"frame 2147483647 likewise", "[A]\n{Frame.2147483647}\nDown = 3\n[B]\n",
     "[A]\nDown = 3\n[B]\n", [](TileCatalogue &c) { c.entries[0].highestFrame = INT_MAX; },
     LOADED},
    {"a frame number past an int is held at the top of an int",
     "[A]\n{Frame.99999999999}\n[B]\n", "[A]\n[B]\n",
     [](TileCatalogue &c) { c.entries[0].highestFrame = INT_MAX; }, LOADED},
    {"Height = -5 makes a tile -4 cells high", "[A]\nHeight = -5\n[B]\n", "[A]\n[B]\n",
     [](TileCatalogue &c) { c.entries[0].height = -4; }, LOADED},
    {"sizes at the top of an int do not wrap when raised",
     "[A]\nWidth = 2147483647\nHeight = 99999999999\n[B]\n", "[A]\n[B]\n",
     [](TileCatalogue &c) { c.entries[0].width = c.entries[0].height = INT_MAX; }, LOADED},
    {"a key line that begins with \"=\" is an unknown, empty key", "[A]\n= 5\nOver = 2\n[B]\n",
     "[A]\nOver = 2\n[B]\n", nullptr,
     LOADED + "Found an unknown tile attribute name in the config file: ''."},
    {"a line of only \"=\" likewise", "[A]\n=\n[B]\n", "[A]\n[B]\n", nullptr,
     LOADED + "Found an unknown tile attribute name in the config file: ''."},
};

TEST(HostileScenery, ChangesOnlyWhatItSays) {
  for (const HostileCase &c : CASES) {
    EXPECT_EQ(load(c.hostile), c.printed) << c.description;
    static TileCatalogue hostile;  // copied bytewise: padding included, as memset left it
    memcpy(&hostile, &tileCatalogue, sizeof hostile);
    load(c.tame);
    if (c.adjust) c.adjust(tileCatalogue);
    EXPECT_EQ(memcmp(&hostile, &tileCatalogue, sizeof hostile), 0) << c.description;
  }
}

}  // namespace
