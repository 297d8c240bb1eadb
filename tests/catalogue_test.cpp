// The settings-file parser: what each kind of line does to the catalogue, and the
// console text it prints, compared whole.
#include "catalogue/catalogue.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Parses `text` into a fresh catalogue and returns what it printed.
std::string parse(const std::string &text) {
  memset(&tileCatalogue, 0, sizeof tileCatalogue);
  FILE *in = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
  testing::internal::CaptureStdout();
  parse_scenery(in);
  fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();
  fclose(in);
  return out;
}

const TileDef &entry(int i) { return tileCatalogue.entries[i]; }

// Console text, whole: the two messages without a line feed run on into what follows.
struct ConsoleCase {
  const char *description;
  std::string text;             // owned: some cases are built, and must outlive the table
  const char *expected;
};

const ConsoleCase CONSOLE_CASES[] = {
    {"clean file prints nothing", "[A]\nOver = 1\n[B]\n", ""},
    {"no blanks around the equals sign cut the key's last letter", "[A]\nOver=5\n[B]\n",
     "Found an unknown tile attribute name in the config file: 'Ove'."},
    {"two blanks before the equals sign keep one in the key", "[A]\nOver  =  5\n[B]\n",
     "Found an unknown tile attribute name in the config file: 'Over '."},
    {"type word with a trailing blank", "[A]\nType = Coin \n[B]\n",
     "Found an unknown tile type in the config file: 'Coin '."},
    {"messages run on one console line",
     "[A]\nColour = red\nType = coin\n[Bones]\nOver = 3\nDown = 4\n[C]\n",
     "Found an unknown tile attribute name in the config file: 'Colour'."
     "Found an unknown tile type in the config file: 'coin'."
     "Tile Bones: over=3, down=4, width=1, height=1\n"},
    {"the trailer section named Bones is not reported", "[A]\n[Bones]\n", ""},
    {"a line that starts with the equals sign is an empty key", "[A]\n= 5\n[B]\n",
     "Found an unknown tile attribute name in the config file: ''."},
    {"an equals sign at the end of the line gives an empty value", "[A]\nType =\n[B]\n",
     "Found an unknown tile type in the config file: ''."},
    {"comment lines are ignored, equals sign or not", "/ Over = 5 and Type = x\n", ""},
    {"the tail of a 300-character comment is no line of its own",
     "/" + std::string(253, '-') + "Colour = red\n", ""},
};

TEST(CatalogueConsole, PrintsExactlyTheMessages) {
  for (const ConsoleCase &c : CONSOLE_CASES)
    EXPECT_EQ(parse(c.text), c.expected) << c.description;
}

// What the lines do to the entries.
TEST(CatalogueParse, LastSectionIsTheTrailer) {
  parse("[A]\nShortForm = a\nWidth = 1\nHeight = 2\n"
        "[B]\nShortForm = b\n"
        "[C]\nShortForm = c\nWidth = 3\nHeight = 3\n");
  EXPECT_EQ(tileCatalogue.lastEntry, 2);
  EXPECT_STREQ(entry(0).name, "A");
  EXPECT_EQ(entry(0).width, 2);
  EXPECT_EQ(entry(0).height, 3);
  EXPECT_EQ(entry(1).width, 1);
  EXPECT_EQ(entry(1).height, 1);
  EXPECT_EQ(entry(2).width, 3) << "the trailer keeps the sizes written for it";
  EXPECT_EQ(entry(2).height, 3);
  EXPECT_EQ(tileCatalogue.entryByChar['a'], 0);
  EXPECT_EQ(tileCatalogue.entryByChar['b'], 1);
  EXPECT_EQ(tileCatalogue.entryByChar['c'], 2);
  EXPECT_EQ(tileCatalogue.entryByChar['d'], 0);
}

TEST(CatalogueParse, OneSectionHasNoUsableEntry) {
  parse("Over = 4\n[Only]\nWidth = 1\n");
  EXPECT_EQ(tileCatalogue.lastEntry, 0);
  EXPECT_EQ(entry(0).over, 4) << "lines before the first header belong to entry 0";
  EXPECT_EQ(entry(0).width, 1) << "no size is raised";
}

TEST(CatalogueParse, EveryTypeWord) {
  const char *words[] = {"BackGround", "SolidGround", "ItemBlock", "BumpableBlock",
                         "Coin",       "DangerBlock", "ExitPipe",  "Climbable"};
  std::string text;
  for (const char *word : words) text += std::string("[") + word + "]\nType = " + word + "\n";
  text += "[End]\n";
  EXPECT_EQ(parse(text), "");
  for (int i = 0; i < 8; i++) EXPECT_EQ(entry(i).type, i) << words[i];
}

TEST(CatalogueParse, FrameBlocksSetFrameAndEntry) {
  parse("[A]\nOver = 1\n{Frame.2}\nOver = 7\nDown = -3\n{Frame.1}\nWidth = 70000\n"
        "[B]\n{Frame.0}\nOver = 5\n[C]\n");
  EXPECT_EQ(entry(0).over, 7);
  EXPECT_EQ(entry(0).frames[1].over, 7);
  EXPECT_EQ(entry(0).frames[1].down, -3);
  EXPECT_EQ(entry(0).frames[0].width, static_cast<int16_t>(70000)) << "low 16 bits";
  EXPECT_EQ(entry(0).width, 70001);
  EXPECT_EQ(entry(0).highestFrame, 2);
  EXPECT_EQ(entry(1).over, 5);
  for (const TileFrame &frame : entry(1).frames) EXPECT_EQ(frame.over, 0) << "frame 0 is none";
}

TEST(CatalogueParse, HeadersAndOddLines) {
  parse(" [NotAHeader]\n[Open name\n"
        "ShortForm = \n"
        "Over = x\n"
        "[Second] tail]\r\nShortForm = s\r\nShortForm = t\r\nHeight = -5\r\n"
        "[Third]\nShortForm = t\n[End]\n");
  EXPECT_STREQ(entry(0).name, "Open name") << "no ']' takes the rest of the line";
  EXPECT_EQ(entry(0).shortForm, '\0');
  EXPECT_EQ(tileCatalogue.entryByChar[0], 0);
  EXPECT_EQ(entry(0).over, 0) << "a value that is not a number keeps the field";
  EXPECT_STREQ(entry(1).name, "Second");
  EXPECT_EQ(entry(1).shortForm, 't') << "the second ShortForm is kept";
  EXPECT_EQ(tileCatalogue.entryByChar['s'], 1);
  EXPECT_EQ(tileCatalogue.entryByChar['t'], 2) << "the last section owns a shared character";
  EXPECT_EQ(entry(1).height, -4);
}

// Input that no engine file should hold must still stay inside the tables.
TEST(CatalogueParse, LongNamesAreCut) {
  parse("[" + std::string(200, 'n') + "]\n[End]\n");
  EXPECT_EQ(strlen(entry(0).name), 127u);
}

TEST(CatalogueParse, SectionsPastTheTableAreSkipped) {
  std::string text;
  for (int i = 0; i < 300; i++)
    text += "[S" + std::to_string(i) + "]\nOver = " + std::to_string(i) + "\n" +
            (i == 280 ? "ShortForm = q\n" : "");
  parse(text);
  EXPECT_EQ(tileCatalogue.lastEntry, MAX_TILE_DEFS - 1);
  EXPECT_STREQ(entry(255).name, "S255");
  EXPECT_EQ(entry(255).over, 255) << "later sections do not write into the last slot";
  EXPECT_EQ(tileCatalogue.entryByChar['q'], 0);
}

TEST(CatalogueParse, FramesBeyondTheSlots) {
  parse("[A]\n{Frame.7}\nOver = 3\n{Frame.2147483647}\nDown = 4\n"
        "{Frame.99999999999}\n[End]\n");
  EXPECT_EQ(entry(0).over, 3);
  EXPECT_EQ(entry(0).down, 4);
  EXPECT_EQ(entry(0).highestFrame, 2147483647);
  for (const TileFrame &frame : entry(0).frames) EXPECT_EQ(frame.over, 0);
}

TEST(CatalogueParse, SizesAtTheTopOfAnIntDoNotOverflow) {
  parse("[A]\nWidth = 2147483647\nHeight = 99999999999\n[End]\n");
  EXPECT_EQ(entry(0).width, 2147483647);
  EXPECT_EQ(entry(0).height, 2147483647);
}

TEST(CatalogueParse, ZeroByteEndsItsLine) {
  const char text[] = "[A]\nOver = 5\0Down = 6\nDown = 2\n[End]\n";
  parse(std::string(text, sizeof text - 1));
  EXPECT_EQ(entry(0).over, 5);
  EXPECT_EQ(entry(0).down, 2);
}

// load_scenery reads "Scenery.txt" from the working directory, once.
class LoadScenery : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tarnby-catalogue-XXXXXX";
    folder = mkdtemp(pattern);
    getcwd(previous, sizeof previous);
    chdir(folder.c_str());
    memset(&tileCatalogue, 0, sizeof tileCatalogue);
  }
  void TearDown() override {
    chdir(previous);
    unlink((folder + "/Scenery.txt").c_str());
    rmdir(folder.c_str());
  }
  std::string load() {
    testing::internal::CaptureStdout();
    load_scenery();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }
  std::string folder;
  char previous[4096];
};

TEST_F(LoadScenery, MissingFile) {
  EXPECT_EQ(load(), "Loading in engine settings....\n"
                    "No scenery.txt config file.  That's no fun\n");
  EXPECT_EQ(tileCatalogue.lastEntry, 0);
}

TEST_F(LoadScenery, LoadsOnce) {
  FILE *file = fopen("Scenery.txt", "w");
  fputs("[Sky]\n[Bones]\nOver = 2\n[End]\n", file);
  fclose(file);
  EXPECT_EQ(load(), "Loading in engine settings....\n"
                    "Tile Bones: over=2, down=0, width=1, height=1\n");
  EXPECT_EQ(tileCatalogue.lastEntry, 2);
  EXPECT_EQ(load(), "") << "a loaded catalogue is never read again";
  EXPECT_EQ(tileCatalogue.entries[1].width, 1);
}

}  // namespace
