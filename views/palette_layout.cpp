// Where the palette's generated buttons stand: rows filled left to right, one height
// group after another, tallest first. Plain arithmetic, so the rules are tested without
// a window; build_palette turns the result into buttons.
#include <algorithm>

#include "views/palette_layout.h"

#include "views/compose.h"

// Window coordinates of the first button of the first row, and the left edge of every
// row: the "Tile Selection" group's inside, below its frame.
const int FIRST_BUTTON_X = 14, FIRST_BUTTON_Y = 56;
// A row ends where the next button's picture would reach closer than this to the
// group's right edge.
const int ROW_END_MARGIN = 28;
// A button is its picture and the radio mark beside it: this much wider than the
// picture, and BUTTON_EXTRA_HEIGHT taller. The next button starts only BUTTON_STEP past
// the picture, so neighbours overlap by the difference, and rows stand ROW_GAP apart.
const int BUTTON_EXTRA_WIDTH = 22, BUTTON_EXTRA_HEIGHT = 4;
const int BUTTON_STEP = 16;
const int ROW_GAP = 4;

int palette_cells(int cells) { return std::clamp(cells, 0, PALETTE_CELLS_MAX); }

// The largest palette height in pixels among the entries not yet placed; 0 when none
// is above 0. Negative heights count as 0, so the 0 pass takes them and the layout ends.
static int tallest_unplaced(const TileCatalogue &catalogue, const std::vector<bool> &placed) {
  int tallest = 0;
  for (size_t i = 0; i < placed.size(); i++)
    if (!placed[i])
      tallest = std::max(tallest, palette_cells(catalogue.entries[i].height) * CELL_PIXELS);
  return tallest;
}

std::vector<PaletteButton> layout_palette(const TileCatalogue &catalogue, int groupWidth) {
  const int count = std::clamp(catalogue.lastEntry, 0, MAX_TILE_DEFS);
  std::vector<bool> placed(count, false);
  std::vector<PaletteButton> buttons;
  int x = FIRST_BUTTON_X, y = FIRST_BUTTON_Y, rowHeight = 0;
  while (static_cast<int>(buttons.size()) < count) {
    const int d = tallest_unplaced(catalogue, placed);
    rowHeight = std::max(rowHeight, d);
    for (int i = 0; i < count; i++) {
      if (placed[i] || palette_cells(catalogue.entries[i].height) * CELL_PIXELS != d) continue;
      placed[i] = true;
      const int w16 = palette_cells(catalogue.entries[i].width) * CELL_PIXELS;
      if (x + w16 > groupWidth - ROW_END_MARGIN) {
        x = FIRST_BUTTON_X;
        y += rowHeight + ROW_GAP;
        rowHeight = d;
      }
      buttons.push_back({i, x, y, w16 + BUTTON_EXTRA_WIDTH, d + BUTTON_EXTRA_HEIGHT});
      x += w16 + BUTTON_STEP;
    }
  }
  return buttons;
}
