// The list of recovery files a start shows, in-process: what each row says of its file,
// and what the presses in the list decide.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/recovery_list.h"

// A row: the level's file name in quotes and its folder (a relative path's from the
// working folder), or "new level"; its size; when its file was kept, in local time. A
// name or folder too long for its column is shortened in the middle (here a character
// measures 1).
TEST(CommandsRecoveryList, ARowSaysWhichLevelItsSizeAndWhenItWasKept) {
  static const struct {
    const char *path;
    int width, height;
    double nameRoom, folderRoom;
    RecoveryRow row;
  } cases[] = {
      {"", 30, 17, 40, 40, {"new level", "30 x 17", "2027-01-01 00:00", ""}},
      {"/home/ann/levels/cave.txt", 200, 40, 40, 40,
       {"'cave.txt'", "200 x 40", "2027-01-01 00:00", "/home/ann/levels"}},
      {"/cave.txt", 1024, 16, 40, 40, {"'cave.txt'", "1024 x 16", "2027-01-01 00:00", "/"}},
      {"cave.txt", 30, 17, 40, 40, {"'cave.txt'", "30 x 17", "2027-01-01 00:00", "/work/game"}},
      {"levels/@cave.txt", 30, 17, 40, 40,
       {"'@cave.txt'", "30 x 17", "2027-01-01 00:00", "/work/game/levels"}},
      // The quotes count toward the name's room.
      {"/home/ann/levels/underground-cave.txt", 30, 17, 12, 10,
       {"'und....txt'", "30 x 17", "2027-01-01 00:00", "/ho...vels"}},
  };
  setenv("TZ", "UTC", 1);
  tzset();
  const TextWidth characters = [](const std::string &text) { return text.size(); };
  for (const auto &c : cases) {
    RecoveryHeader header;
    header.texts.path = c.path;
    header.width = c.width;
    header.height = c.height;
    const RecoveryRow row =
        recovery_row(header, 1798761600, "/work/game", c.nameRoom, c.folderRoom, characters);
    EXPECT_EQ(row.level, c.row.level) << c.path;
    EXPECT_EQ(row.size, c.row.size) << c.path;
    EXPECT_EQ(row.kept, c.row.kept) << c.path;
    EXPECT_EQ(row.folder, c.row.folder) << c.path;
  }
}

// Presses in a list of three files (0, 1, 2): which is recovered, which are discarded,
// which stay listed (and so kept), and which row is selected once the presses are done.
TEST(CommandsRecoveryList, PressesDecideOneToRecoverAndWhichToDiscard) {
  using P = RecoveryListPress;
  struct Step {
    P press;
    size_t row;
  };
  static const struct {
    const char *what;
    std::vector<Step> steps;
    long recovered;
    std::vector<size_t> discarded, listed;
    size_t selected;
    bool done;
  } cases[] = {
      {"Enter at once: the first", {{P::RECOVER, 0}}, 0, {}, {0, 1, 2}, 0, true},
      {"Escape at once: all kept", {{P::LATER, 0}}, -1, {}, {0, 1, 2}, 0, true},
      {"the third selected, recovered",
       {{P::SELECT, 2}, {P::RECOVER, 0}}, 2, {}, {0, 1, 2}, 2, true},
      {"a row not listed selects nothing",
       {{P::SELECT, 3}, {P::RECOVER, 0}}, 0, {}, {0, 1, 2}, 0, true},
      {"the second discarded: the third takes its place",
       {{P::SELECT, 1}, {P::DISCARD, 0}}, -1, {1}, {0, 2}, 1, false},
      {"the last discarded: the one before it is selected",
       {{P::SELECT, 2}, {P::DISCARD, 0}}, -1, {2}, {0, 1}, 1, false},
      {"one discarded, the next recovered, the rest kept",
       {{P::DISCARD, 0}, {P::RECOVER, 0}}, 1, {0}, {1, 2}, 0, true},
      {"one discarded, then Later keeps the rest",
       {{P::SELECT, 1}, {P::DISCARD, 0}, {P::LATER, 0}}, -1, {1}, {0, 2}, 1, true},
      {"all discarded: the list ends",
       {{P::SELECT, 1}, {P::DISCARD, 0}, {P::DISCARD, 0}, {P::DISCARD, 0}},
       -1, {1, 2, 0}, {}, 0, true},
      {"nothing after the end",
       {{P::RECOVER, 0}, {P::DISCARD, 0}, {P::SELECT, 1}, {P::RECOVER, 0}},
       0, {}, {0, 1, 2}, 0, true},
  };
  for (const auto &c : cases) {
    RecoveryList list = start_recovery_list(3);
    for (const Step &step : c.steps) press_in_recovery_list(list, step.press, step.row);
    EXPECT_EQ(list.recovered, c.recovered) << c.what;
    EXPECT_EQ(list.discarded, c.discarded) << c.what;
    EXPECT_EQ(list.listed, c.listed) << c.what;
    EXPECT_EQ(list.selected, c.selected) << c.what;
    EXPECT_EQ(list.done, c.done) << c.what;
  }
}
