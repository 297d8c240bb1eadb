// The settings-file parser: what each kind of line does to the catalogue, and the
// console text it prints, compared whole; hostile files that may change only what
// they say; load_scenery reading "Scenery.txt" once.
#include "catalogue/catalogue.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/level_test_support.h"

namespace {

// Parses `text` into a fresh catalogue and returns what the editor prints for it.
std::string parse(const std::string &text) {
  // The catalogue is one global that every parse fills, so entries and character claims of an
  // earlier case would show up in this one without the clearing.
  memset(&tileCatalogue, 0, sizeof tileCatalogue);
  // The length is passed, so zero bytes inside the text reach the parser as they would from a
  // file. The cast is sound because a stream opened with "r" does not write to its buffer.
  FILE *in = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
  std::string out = parse_scenery_console(in);
  fclose(in);
  return out;
}

// A reference into the live catalogue, not a copy: it shows the last parse, and the next one
// changes it.
const TileDef &entry(int i) { return tileCatalogue.entries[i]; }

// Console text, whole: the two messages without a line feed run on into what follows.
struct ConsoleCase {
  const char *description;
  std::string text;             // owned: some cases are built, and must outlive the table
  const char *expected;
};

// The key is what stands before the equals sign less one character, hence 'Ove' from "Over=5" and
// 'Over ' from two blanks. A value keeps its trailing blanks. Bones is reported with width=1 and
// height=1 though no size was written, because sizes are raised by one at the end; it needs [C]
// after it, since the last section is the trailer and is not reported.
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
    {"an equals sign at the end of the line gives an empty value", "[A]\nType =\n[B]\n",
     "Found an unknown tile type in the config file: ''."},
    {"comment lines are ignored, equals sign or not", "/ Over = 5 and Type = x\n", ""},
};

TEST(CatalogueConsole, PrintsExactlyTheMessages) {
  for (const ConsoleCase &c : CONSOLE_CASES)
    EXPECT_EQ(parse(c.text), c.expected) << c.description;
}

// The observer is told each message with its line and stream, in the order the editor
// prints them, and after each message the line it belongs to; the parser prints nothing.
TEST(CatalogueConsole, MessagesAsValues) {
  std::string text = "[Bones]\nColour = red\nType = Stone\n";
  for (int i = 1; i < MAX_TILE_DEFS + 2; i++) text += "[T" + std::to_string(i) + "]\n";
  memset(&tileCatalogue, 0, sizeof tileCatalogue);
  FILE *in = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
  std::vector<std::string> told;
  const SceneryObserver observer = {
      [&told](const SceneryLine &line) {
        if (line.kind != SCENERY_SECTION) told.push_back("line " + std::to_string(line.number));
      },
      [&told](const SceneryMessage &message) {
        told.push_back(std::to_string(message.line) + (message.toStandardError ? " err " : " out ") +
                       message.text);
      }};
  // Both streams are captured round the parse, so any text the parser printed by itself, instead
  // of handing it to the observer, would fail the two checks below.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  parse_scenery(in, &observer);
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  fclose(in);
  // The order is part of the check: a message comes before the line that caused it. The Bones
  // report belongs to no line and carries the number 0, after everything else.
  EXPECT_EQ(told, (std::vector<std::string>{
                      "2 out Found an unknown tile attribute name in the config file: 'Colour'.",
                      "line 2",
                      "3 out Found an unknown tile type in the config file: 'Stone'.",
                      "line 3",
                      "259 err Scenery.txt: sections past the 256th are ignored\n",
                      "line 259",
                      "line 260",
                      "0 out Tile Bones: over=0, down=0, width=1, height=1\n",
                  }));
}

// What the lines do to the entries.
TEST(CatalogueParse, LastSectionIsTheTrailer) {
  // All sections but the last have their sizes raised by one: A goes from 1 by 2 to 2 by 3, and B,
  // which names no size, from 0 to 1. C is last and stays 3 by 3.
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
  // Nothing claims 'd', so it reads 0 from the cleared table, the same number that 'a' has as a
  // real claim on entry 0.
  EXPECT_EQ(tileCatalogue.entryByChar['d'], 0);
}

TEST(CatalogueParse, OneSectionHasNoUsableEntry) {
  // The first header names entry 0 without moving on or clearing it, so the Over written above it
  // survives. The only section is also the trailer, which is why its width stays 1.
  parse("Over = 4\n[Only]\nWidth = 1\n");
  EXPECT_EQ(tileCatalogue.lastEntry, 0);
  EXPECT_EQ(entry(0).over, 4) << "lines before the first header belong to entry 0";
  EXPECT_EQ(entry(0).width, 1) << "no size is raised";
}

TEST(CatalogueParse, EveryTypeWord) {
  // The order matters: a word's place in this array is the type value expected for it. BackGround
  // is 0, as in a cleared entry, so for that word it is the empty output that proves it was
  // recognised.
  const char *words[] = {"BackGround", "SolidGround", "ItemBlock", "BumpableBlock",
                         "Coin",       "DangerBlock", "ExitPipe",  "Climbable"};
  std::string text;
  for (const char *word : words) text += std::string("[") + word + "]\nType = " + word + "\n";
  // Takes the trailer's place, so that all eight typed sections are ordinary entries.
  text += "[End]\n";
  EXPECT_EQ(parse(text), "");
  for (int i = 0; i < 8; i++) EXPECT_EQ(entry(i).type, i) << words[i];
}

TEST(CatalogueParse, FrameBlocksSetFrameAndEntry) {
  // A key inside a frame block sets both the entry and the frame, with frame n in slot n - 1. Over
  // = 7 therefore replaces the entry's 1 and also lands in frames[1].
  parse("[A]\nOver = 1\n{Frame.2}\nOver = 7\nDown = -3\n{Frame.1}\nWidth = 70000\n"
        "[B]\n{Frame.0}\nOver = 5\n[C]\n");
  EXPECT_EQ(entry(0).over, 7);
  EXPECT_EQ(entry(0).frames[1].over, 7);
  EXPECT_EQ(entry(0).frames[1].down, -3);
  // 70000 - 65536 = 4464 is what the 16-bit frame field holds. It is not raised by one, while the
  // entry's wider field keeps the full number and is, giving 70001.
  EXPECT_EQ(entry(0).frames[0].width, static_cast<int16_t>(70000)) << "low 16 bits";
  EXPECT_EQ(entry(0).width, 70001);
  // The highest number seen, not the last: {Frame.1} follows {Frame.2} and does not lower it.
  EXPECT_EQ(entry(0).highestFrame, 2);
  EXPECT_EQ(entry(1).over, 5);
  for (const TileFrame &frame : entry(1).frames) EXPECT_EQ(frame.over, 0) << "frame 0 is none";
}

TEST(CatalogueParse, HeadersAndOddLines) {
  // The leading blank keeps the first line from being a header; if it counted as one, every index
  // checked below would shift by one. The name of Second ends at the first ']', and the carriage
  // returns disturb neither the short forms nor the number.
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
  // A claim is not withdrawn when the section's short form changes: 's' still leads to entry 1,
  // whose own short form is now 't'.
  EXPECT_EQ(tileCatalogue.entryByChar['s'], 1);
  EXPECT_EQ(tileCatalogue.entryByChar['t'], 2) << "the last section owns a shared character";
  EXPECT_EQ(entry(1).height, -4);
}

// load_scenery reads "Scenery.txt" from the working directory, once.
class LoadScenery : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder.path.empty());
    ASSERT_TRUE(getcwd(previous, sizeof previous));
    ASSERT_EQ(chdir(folder.path.c_str()), 0);
    memset(&tileCatalogue, 0, sizeof tileCatalogue);
  }
  // The working folder belongs to the whole process, so it is put back for the tests that follow.
  void TearDown() override { ASSERT_EQ(chdir(previous), 0); }
  // Leaves the catalogue as it finds it, so that LoadsOnce can call it a second time on a loaded
  // one. Only standard output is returned; what goes to standard error is not in the text.
  std::string load() {
    testing::internal::CaptureStdout();
    load_scenery();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }
  // Loads `text` as "Scenery.txt" into an empty catalogue; returns what was printed.
  std::string load(const std::string &text) {
    write_file("Scenery.txt", text);
    // Needed for a second file in one test: load_scenery does not read again into a loaded
    // catalogue.
    memset(&tileCatalogue, 0, sizeof tileCatalogue);
    return load();
  }
  TestFolder folder;
  char previous[4096];
};

TEST_F(LoadScenery, MissingFile) {
  EXPECT_EQ(load(), "Loading in engine settings....\n"
                    "No scenery.txt config file.  That's no fun\n");
  EXPECT_EQ(tileCatalogue.lastEntry, 0);
}

TEST_F(LoadScenery, LoadsOnce) {
  write_file("Scenery.txt", "[Sky]\n[Bones]\nOver = 2\n[End]\n");
  EXPECT_EQ(load(), "Loading in engine settings....\n"
                    "Tile Bones: over=2, down=0, width=1, height=1\n");
  EXPECT_EQ(tileCatalogue.lastEntry, 2);
  EXPECT_EQ(load(), "") << "a loaded catalogue is never read again";
  // A second pass over the entries would have raised the width to 2.
  EXPECT_EQ(tileCatalogue.entries[1].width, 1);
}

// Must stay above HOSTILE_CASES: the objects of one file are initialised in the order they are
// defined, and the rows copy this string.
const std::string LOADED = "Loading in engine settings....\n";

std::string sections(int count) {
  std::string text;
  // The short forms run from '!' (33) to 'z' (122) and repeat after 90 sections. This exposes
  // skipped sections that still act: 'm' belongs to section 166 among the first 256, and would
  // pass to section 256 if that one were not ignored whole.
  for (int i = 0; i < count; i++)
    text += "[S" + std::to_string(i) + "]\nShortForm = " + static_cast<char>(33 + i % 90) +
            "\nOver = " + std::to_string(i) + "\n";
  return text;
}

struct HostileCase {
  const char *description;
  // Rows with zero bytes give their length, since a plain literal would end at the first one. In
  // one row "\0" and "2" are separate literals because "\02" would be read as a single octal
  // character.
  std::string hostile;          // the file as written
  std::string tame;             // a file that must give the same catalogue
  // Run on the catalogue of the tame file, for results that no tame line can express plainly;
  // nullptr when the two files must agree as they are.
  void (*adjust)(TileCatalogue &);  // what the hostile file adds to the tame one's, if anything
  // Standard output only, so the row of 300 sections expects just LOADED: its warning goes to
  // standard error.
  std::string printed;          // the whole console output of the hostile file
};

const HostileCase HOSTILE_CASES[] = {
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
    {"a zero byte ends its line: the number before it, no key after it",
     std::string("[A]\nOver = 4\0" "2\nDown = 5\0Over = 6\n[B]\n", 37),
     "[A]\nOver = 4\nDown = 5\n[B]\n", nullptr, LOADED},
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
    {"a value with no digits (letters, a sign alone) leaves the one before it, which a "
     "frame then takes",
     "[A]\nOver = 4\nOver = x\nWidth = 3\n{Frame.1}\nWidth = -\n[B]\n",
     "[A]\nOver = 4\nWidth = 3\n{Frame.1}\nWidth = 3\n[B]\n", nullptr, LOADED},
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

// Hostile files: each row names what the parse must make of the hostile part, and the
// whole catalogue must equal that of a tame file holding only the result, so that
// nothing else changed.
TEST_F(LoadScenery, HostileLinesChangeOnlyWhatTheySay) {
  for (const HostileCase &c : HOSTILE_CASES) {
    EXPECT_EQ(load(c.hostile), c.printed) << c.description;
    static TileCatalogue hostile;  // copied bytewise: padding included, as memset left it
    // The copy has to be taken before the tame file is loaded, which clears and refills the same
    // global.
    memcpy(&hostile, &tileCatalogue, sizeof hostile);
    load(c.tame);
    if (c.adjust) c.adjust(tileCatalogue);
    hostile.fingerprint = tileCatalogue.fingerprint;  // of other bytes, as it must be
    // Comparing bytes covers what no single check names: unused entries, the character table and
    // the rest of a name after its end. In the row with "[A\0B]", a 'B' left behind the name would
    // fail here.
    EXPECT_EQ(memcmp(&hostile, &tileCatalogue, sizeof hostile), 0) << c.description;
  }
}

}  // namespace
