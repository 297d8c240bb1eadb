// The level checker: splits the file's bytes into lines as the editor's reader does, so
// every finding has its line and column, and judges each cell by what that reader made
// of it (its entry and graphic), so that a message says what the editor will show.
#include "tools/level_tool/level_check.h"

#include <algorithm>
#include <cstdio>

#include "catalogue/catalogue.h"

namespace {

struct Line {
  std::string cells;            // the bytes of the row, its line end cut off
  int number;                   // from 1
  bool endsInCr;                // the file's last line, ended by a CR alone
};

// Lines end at LF; one CR just before the LF belongs to the line end, and the reader
// also drops one CR that ends the file. A CR anywhere else is a byte of the row.
std::vector<Line> split_lines(const std::string &text) {
  std::vector<Line> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    bool ended = end != std::string::npos;
    if (!ended) end = text.size();
    size_t cut = end;
    bool cr = cut > start && text[cut - 1] == '\r';
    if (cr) cut--;
    lines.push_back({text.substr(start, cut - start), static_cast<int>(lines.size()) + 1,
                     cr && !ended});
    start = end + 1;
  }
  return lines;
}

// How a message names what the editor made of a cell.
std::string tile_name(int entry) {
  if (entry <= 0) return "the empty tile";
  return format_text("tile '%s'", tileCatalogue.entries[entry].name);
}

// Whether some catalogue section gives `c` as its short form. entryByChar holds 0 both
// for an unclaimed character and for entry 0's own; either way the editor reads entry 0.
bool claimed(unsigned char c) {
  return tileCatalogue.entryByChar[c] != 0 ||
         tileCatalogue.entries[0].shortForm == static_cast<char>(c);
}

// Whether the reader leaves a cell of `c` empty whatever the catalogue says.
bool read_as_empty(unsigned char c) {
  const FixedLevelChar *fixed = fixed_level_char(c);
  return fixed && fixed->readAsEmpty;
}

// Whether the reader shows the game's own graphic for `c` whatever the catalogue says.
bool shows_fixed_graphic(unsigned char c) {
  const FixedLevelChar *fixed = fixed_level_char(c);
  return fixed && !fixed->readAsEmpty;
}

std::string count_phrase(size_t count, const char *thing) {
  return format_text("%zu %s%s", count, thing, count == 1 ? "" : "s");
}

class Checker {
public:
  Checker(const LevelMap &cells) : cells(cells) {}
  std::vector<Finding> findings;

  void check_row(const Line &line);
  void check_start_points();

private:
  const LevelMap &cells;
  std::vector<std::pair<int, int>> startPoints;

  void add(int line, int column, const char *code, const std::string &message) {
    findings.push_back({line, column, code, message});
  }
  void check_cell(const Line &line, int p);
  void check_tile(const Line &line, int p);
  bool tile_part(int p, int r, int entry, int &dc, int &dr) const;
};

void Checker::check_row(const Line &line) {
  int used = std::min<int>(line.cells.size(), SCREEN_COLUMNS);
  for (int p = 0; p < used; p++) check_cell(line, p);
  for (size_t p = SCREEN_COLUMNS; p < line.cells.size(); p++)
    if (line.cells[p] == '\r')
      add(line.number, p + 1, "carriage-return-ignored",
          "carriage return without line feed; the editor ignores it with the rest of the line");
  if (line.endsInCr)
    add(line.number, line.cells.size() + 1, "carriage-return-line-end",
        "carriage return without line feed; the editor takes it as the end of the last line");
  if (line.cells.size() > static_cast<size_t>(SCREEN_COLUMNS)) {
    size_t extra = line.cells.size() - SCREEN_COLUMNS;
    add(line.number, SCREEN_COLUMNS + 1, "past-last-column",
        count_phrase(extra, "character") + format_text(" past column %d; the editor ignores %s",
                                                  SCREEN_COLUMNS, extra == 1 ? "it" : "them"));
  }
}

void Checker::check_cell(const Line &line, int p) {
  unsigned char c = line.cells[p];
  int entry = cells.entryGrid[(line.number - 1) * cells.width + p];
  if (c == START_POINT_CHAR) {
    startPoints.push_back({line.number, p + 1});
    return;
  }
  if (c == 0)
    add(line.number, p + 1, "zero-byte", "zero byte; the editor reads it as " + tile_name(entry));
  else if (c == '\r')
    add(line.number, p + 1, "carriage-return-cell",
        "carriage return without line feed; the editor reads it as a cell: " + tile_name(entry));
  else if (!claimed(c))
    add(line.number, p + 1, shows_fixed_graphic(c) ? "unclaimed-fixed-graphic" : "unclaimed-character",
        byte_name(c) + (shows_fixed_graphic(c)
                            ? " is in no catalogue section; the editor shows its fixed graphic "
                              "but saves it as the empty tile"
                            : " is in no catalogue section; the editor reads it as the empty tile"));
  if (!read_as_empty(c)) check_tile(line, p);
}

// The part (dc, dr) of `entry`'s block that the cell's graphic is, split the way the
// reader's continuation rules split a neighbour's graphic; false when the cell is
// outside the map, holds another entry, or shows a graphic outside the block.
bool Checker::tile_part(int p, int r, int entry, int &dc, int &dr) const {
  if (p < 0 || r < 0 || p >= cells.width || r >= cells.height) return false;
  int cell = r * cells.width + p;
  if (cells.entryGrid[cell] != entry) return false;
  const TileDef &tile = tileCatalogue.entries[entry];
  int g = cells.graphicGrid[cell];
  int sheetRow = g / SHEET_COLUMNS;
  dc = g - SHEET_COLUMNS * sheetRow - tile.over;
  dr = sheetRow - tile.down;
  return dc >= 0 && dc < tile.width && dr >= 0 && dr < tile.height;
}

// A cell of a multi-cell tile is whole when each neighbour inside the tile's extent is
// the same tile's matching part; when every cell passes, the cells form whole tiles.
void Checker::check_tile(const Line &line, int p) {
  int r = line.number - 1;
  int entry = cells.entryGrid[r * cells.width + p];
  if (entry < 0) return;
  const TileDef &tile = tileCatalogue.entries[entry];
  if (tile.width <= 1 && tile.height <= 1) return;
  int dc, dr;
  std::string what = format_text("incomplete %d x %d tile '%s': ", tile.width, tile.height, tile.name);
  if (!tile_part(p, r, entry, dc, dr)) {
    add(line.number, p + 1, "incomplete-tile",
        what + format_text("the editor shows graphic %d here", cells.graphicGrid[r * cells.width + p]));
    return;
  }
  struct Step {
    int dx, dy;
    bool wanted;
  } steps[] = {{-1, 0, dc > 0}, {1, 0, dc < tile.width - 1},
               {0, -1, dr > 0}, {0, 1, dr < tile.height - 1}};
  for (const Step &step : steps) {
    int ndc, ndr;
    if (step.wanted && !(tile_part(p + step.dx, r + step.dy, entry, ndc, ndr) &&
                         ndc == dc + step.dx && ndr == dr + step.dy)) {
      add(line.number, p + 1, "incomplete-tile",
          what + format_text("the editor shows its part at column %d, row %d here", dc + 1, dr + 1));
      return;
    }
  }
}

void Checker::check_start_points() {
  if (startPoints.empty())
    add(1, 1, "no-start-point", format_text("no start point 'M' in the %d x %d cells the editor reads",
                     SCREEN_COLUMNS, SCREEN_ROWS));
  for (size_t i = 1; i < startPoints.size(); i++)
    add(startPoints[i].first, startPoints[i].second, "another-start-point",
        format_text("another start point 'M' (the first is at %d:%d); the editor reads it as an "
               "empty cell",
               startPoints[0].first, startPoints[0].second));
}

}  // namespace

std::vector<Finding> check_level(const std::string &text, const LevelMap &cells) {
  std::vector<Line> lines = split_lines(text);
  Checker checker(cells);
  for (size_t r = 0; r < lines.size() && r < static_cast<size_t>(SCREEN_ROWS); r++)
    checker.check_row(lines[r]);
  if (lines.size() > static_cast<size_t>(SCREEN_ROWS)) {
    size_t extra = lines.size() - SCREEN_ROWS;
    checker.findings.push_back(
        {SCREEN_ROWS + 1, 1, "past-last-line",
         count_phrase(extra, "line") + format_text(" past line %d; the editor ignores %s", SCREEN_ROWS,
                                              extra == 1 ? "it" : "them")});
  }
  checker.check_start_points();
  sort_findings(checker.findings);
  return checker.findings;
}
