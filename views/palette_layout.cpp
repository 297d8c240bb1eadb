// Where the palette's generated buttons stand: rows filled left to right, one height
// group after another, tallest first. Plain arithmetic, so the rules are tested without
// a window; build_palette turns the result into buttons.
#include <algorithm>

#include "views/compose.h"

int palette_cells(int cells) { return std::clamp(cells, 0, PALETTE_CELLS_MAX); }

// The largest palette height in pixels among the entries not yet placed; 0 when none
// is above 0. Negative heights count as 0, so the 0 pass takes them and the layout ends.
static int tallest_unplaced(const TileCatalogue &catalogue, const std::vector<bool> &placed) {
  int tallest = 0;
  for (size_t i = 0; i < placed.size(); i++)
    if (!placed[i]) tallest = std::max(tallest, palette_cells(catalogue.entries[i].height) * 16);
  return tallest;
}

std::vector<PaletteButton> layout_palette(const TileCatalogue &catalogue, int groupWidth) {
  const int count = std::clamp(catalogue.lastEntry, 0, MAX_TILE_DEFS);
  std::vector<bool> placed(count, false);
  std::vector<PaletteButton> buttons;
  int x = 14, y = 56, rowHeight = 0;
  while (static_cast<int>(buttons.size()) < count) {
    const int d = tallest_unplaced(catalogue, placed);
    rowHeight = std::max(rowHeight, d);
    for (int i = 0; i < count; i++) {
      if (placed[i] || palette_cells(catalogue.entries[i].height) * 16 != d) continue;
      placed[i] = true;
      const int w16 = palette_cells(catalogue.entries[i].width) * 16;
      if (x + w16 > groupWidth - 28) {
        x = 14;
        y += rowHeight + 4;
        rowHeight = d;
      }
      buttons.push_back({i, x, y, w16 + 22, d + 4});
      x += w16 + 16;
    }
  }
  return buttons;
}
