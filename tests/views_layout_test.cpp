// The palette's button layout: rows left to right, height groups tallest first, the
// row test before every button, and exactly one button per usable entry for any sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "views/compose.h"
#include "views/palette_layout.h"

namespace {

struct Size {
  int width, height;
};

// The usable entries of `sizes`, and after them the file's final section, of size
// `finalSection`, which is outside the usable range.
TileCatalogue catalogue_of(const std::vector<Size> &sizes, Size finalSection = {}) {
  static TileCatalogue c;
  c = TileCatalogue{};
  for (size_t i = 0; i < sizes.size(); i++) {
    c.entries[i].width = sizes[i].width;
    c.entries[i].height = sizes[i].height;
  }
  c.lastEntry = static_cast<int>(sizes.size());
  c.entries[c.lastEntry].width = finalSection.width;
  c.entries[c.lastEntry].height = finalSection.height;
  return c;
}

// Turns a layout into text, so that one comparison covers the order and every field, and a failure
// prints both lists.
std::string describe(const std::vector<PaletteButton> &buttons) {
  std::string s;
  for (const PaletteButton &b : buttons)
    s += "entry " + std::to_string(b.entry) + " at " + std::to_string(b.x) + "," +
         std::to_string(b.y) + " " + std::to_string(b.w) + "x" + std::to_string(b.h) + "; ";
  return s;
}

}  // namespace

// Positions and sizes for the 710-pixel-wide tile-selection group.
TEST(LayoutPalette, ButtonsOfTheGroup) {
  struct Case {
    const char *description;
    std::vector<Size> sizes;
    std::vector<PaletteButton> buttons;
    Size finalSection = {};     // the file's last section, outside the usable range
  } cases[] = {
      {"empty catalogue", {}, {}},
      {"heights 2, 1, 2, 1: tallest group first, one row",
       {{1, 2}, {1, 1}, {1, 2}, {1, 1}},
       {{0, 14, 56, 38, 36}, {2, 46, 56, 38, 36}, {1, 78, 56, 38, 20}, {3, 110, 56, 38, 20}}},
      {"2 x 1 entry: 54 x 20, the next 48 pixels on",
       {{2, 1}, {1, 1}},
       {{0, 14, 56, 54, 20}, {1, 62, 56, 38, 20}}},
      {"a lower group wraps below the row's tallest",
       {{40, 2}, {5, 1}},
       {{0, 14, 56, 662, 36}, {1, 14, 92, 102, 20}}},
      {"a first entry 42 wide stands below an empty first row",
       {{42, 1}},
       {{0, 14, 76, 694, 20}}},
      {"41 wide still fits the first row", {{41, 1}}, {{0, 14, 56, 678, 20}}},
      {"negative and zero heights come last, 4 pixels high",
       {{1, -5}, {1, 1}, {1, -1}, {1, 0}},
       {{1, 14, 56, 38, 20}, {0, 46, 56, 38, 4}, {2, 78, 56, 38, 4}, {3, 110, 56, 38, 4}}},
      {"negative and huge widths are clamped",
       {{-3, 1}, {1000000, 1}},
       {{0, 14, 56, 22, 20}, {1, 14, 76, 790, 20}}},
      {"the final section, the tallest, gets no button and adds no height",
       {{40, 1}, {5, 1}},
       {{0, 14, 56, 662, 20}, {1, 14, 76, 102, 20}},
       {1, 9}},
  };
  for (const Case &c : cases) {
    std::vector<PaletteButton> got = layout_palette(catalogue_of(c.sizes, c.finalSection), 710);
    EXPECT_EQ(describe(got), describe(c.buttons)) << c.description;
  }
}

// Any catalogue ends with one button per usable entry, tallest groups first.
TEST(LayoutPalette, EveryUsableEntryOnce) {
  struct Case {
    int count, seed;
  } cases[] = {{255, 1}, {255, 2}, {3, 3}, {100, 4}};
  for (const Case &c : cases) {
    std::vector<Size> sizes;
    unsigned r = c.seed;
    for (int i = 0; i < c.count; i++) {
      // Unsigned arithmetic wraps, so a seed gives the same sizes on every run.
      r = r * 1103515245 + 12345;
      // The shifted values are never negative as int, so sizes run from -5 to 64, on both sides of
      // the clamps.
      sizes.push_back({static_cast<int>(r >> 8) % 70 - 5, static_cast<int>(r >> 16) % 70 - 5});
    }
    TileCatalogue cat = catalogue_of(sizes);
    std::vector<PaletteButton> got = layout_palette(cat, 710);
    std::vector<int> entries;
    for (const PaletteButton &b : got) entries.push_back(b.entry);
    // Once sorted, equal counts and entries[i] == i rule out both a missing and a repeated entry.
    std::sort(entries.begin(), entries.end());
    ASSERT_EQ(entries.size(), sizes.size()) << "seed " << c.seed;
    for (int i = 0; i < c.count; i++) ASSERT_EQ(entries[i], i) << "seed " << c.seed;
    // Compares neighbours in layout order, by clamped pixel height, so zero and negative heights
    // tie.
    for (size_t k = 1; k < got.size(); k++)
      ASSERT_GE(got[k - 1].h, got[k].h) << "seed " << c.seed << " button " << k;
  }
}
