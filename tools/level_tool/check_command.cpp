// The check command. Its checker splits the file's bytes into lines as the editor's
// reader does, so every finding has its line and column, and judges each cell by what
// that reader made of it (its entry and graphic), so that a message says what the editor
// will show. Only the 30 cells of a line the editor reads are kept; the rest of a line is
// counted.
#include "tools/level_tool/check_command.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "catalogue/catalogue.h"
#include "files/regular_file.h"
#include "tools/level_tool/assets.h"

constexpr FindingRow LEVEL_FINDINGS[LEVEL_FINDING_KINDS] = {
    {UNCLAIMED_CHARACTER, "unclaimed-character",
     "character 'C' is in no catalogue section; the editor reads it as the empty tile"},
    {UNCLAIMED_FIXED_GRAPHIC, "unclaimed-fixed-graphic",
     "character 'C' is in no catalogue section; the editor shows its fixed graphic but\n"
     "saves it as the empty tile\n"
     "    (for u, v, x and z, whose graphics are built into the reader)"},
    {ZERO_BYTE, "zero-byte",
     "zero byte; the editor reads it as TILE"},
    {CARRIAGE_RETURN_CELL, "carriage-return-cell",
     "carriage return without line feed; the editor reads it as a cell: TILE"},
    {CARRIAGE_RETURN_IGNORED, "carriage-return-ignored",
     "carriage return without line feed; the editor ignores it with the rest of the line"},
    {CARRIAGE_RETURN_LINE_END, "carriage-return-line-end",
     "carriage return without line feed; the editor takes it as the end of the last line\n"
     "    (LF and CR LF are the line ends the editor knows)"},
    {PAST_LAST_COLUMN, "past-last-column",
     "N characters past column 30; the editor ignores them"},
    {PAST_LAST_LINE, "past-last-line",
     "N lines past line 17; the editor ignores them"},
    {INCOMPLETE_TILE, "incomplete-tile",
     "incomplete W x H tile 'NAME': the editor shows its part at column X, row Y here\n"
     "incomplete W x H tile 'NAME': the editor shows graphic G here\n"
     "    (the repeated characters around a cell of a multi-cell tile do not make\n"
     "    whole tiles; the second form when the cell's graphic is outside the tile)"},
    {NO_START_POINT, "no-start-point",
     "no start point 'M' in the 30 x 17 cells the editor reads"},
    {ANOTHER_START_POINT, "another-start-point",
     "another start point 'M' (the first is at LINE:COLUMN); the editor reads it as an\n"
     "empty cell"},
};
static_assert(rows_in_kind_order(LEVEL_FINDINGS, LEVEL_FINDING_KINDS), "a row out of place");

namespace {

// The file's bytes a buffer at a time.
class ByteStream {
public:
  explicit ByteStream(FILE *in) : in(in) {}
  // The bytes read and not yet taken; false at the end of the file or on an error.
  bool segment(const unsigned char *&bytes, size_t &size) {
    if (at == end) {
      end = fread(buffer, 1, sizeof buffer, in);
      at = 0;
    }
    bytes = buffer + at;
    size = end - at;
    return size > 0;
  }
  void take(size_t size) { at += size; }

private:
  FILE *in;
  unsigned char buffer[65536];
  size_t at = 0, end = 0;
};

struct Line {
  unsigned char cells[SCREEN_COLUMNS];  // the row's first bytes, as many as `length` holds
  long long length;             // the bytes of the row, its line end cut off
  int number;                   // from 1
  bool endsInCr;                // the file's last line, ended by a CR alone
};

// Reads the next line into `line`; the columns of its CRs past column 30 go to
// `lateCrs` when it is not null. Lines end at LF; one CR just before the LF belongs to
// the line end, and the reader also drops one CR that ends the file. A CR anywhere else
// is a byte of the row. False at the end of the file, before any byte.
bool read_line(ByteStream &in, Line &line, std::vector<long long> *lateCrs) {
  line.length = 0;
  line.endsInCr = false;
  bool any = false, ended = false, lastCr = false;
  const unsigned char *bytes;
  size_t size;
  while (!ended && in.segment(bytes, size)) {
    any = true;
    const unsigned char *lf = static_cast<const unsigned char *>(memchr(bytes, '\n', size));
    const size_t used = lf ? lf - bytes : size;
    for (size_t i = 0; i < used && line.length + static_cast<long long>(i) < SCREEN_COLUMNS; i++)
      line.cells[line.length + i] = bytes[i];
    for (const unsigned char *cr = bytes; lateCrs && cr < bytes + used; cr++) {
      cr = static_cast<const unsigned char *>(memchr(cr, '\r', bytes + used - cr));
      if (!cr) break;
      const long long column = line.length + (cr - bytes) + 1;
      if (column > SCREEN_COLUMNS) lateCrs->push_back(column);
    }
    if (used > 0) lastCr = bytes[used - 1] == '\r';
    line.length += used;
    in.take(lf ? used + 1 : used);
    ended = lf != nullptr;
  }
  if (!any) return false;
  if (lastCr) {
    if (lateCrs && !lateCrs->empty() && lateCrs->back() == line.length) lateCrs->pop_back();
    line.length--;
    line.endsInCr = !ended;
  }
  return true;
}

// How a message names what the editor made of a cell: entry 0 is what it reads for
// every character no section claims.
std::string cell_name(int entry) {
  return entry <= 0 ? "the empty tile" : tile_name(entry);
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

std::string count_phrase(long long count, const char *thing) {
  return format_text("%lld %s%s", count, thing, count == 1 ? "" : "s");
}

// Whether the 30 x 17 cells the editor reads hold a start point.
bool has_start_point(FILE *in) {
  ByteStream stream(in);
  Line line;
  for (int r = 0; r < SCREEN_ROWS && read_line(stream, line, nullptr); r++)
    for (long long p = 0; p < line.length && p < SCREEN_COLUMNS; p++)
      if (line.cells[p] == START_POINT_CHAR) return true;
  return false;
}

class Checker {
public:
  Checker(const LevelMap &cells, const std::function<void(const Finding &)> &report,
          bool startPointSeen)
      : cells(cells), report(report), noStartPointDue(!startPointSeen) {}

  void check_row(const Line &line, const std::vector<long long> &lateCrs);
  void check_lines_past_last(long long extra);
  void finish();

private:
  const LevelMap &cells;
  const std::function<void(const Finding &)> &report;
  // The missing start point is about the whole file and stands at 1:1, after what
  // that cell itself gets.
  bool noStartPointDue;
  int firstStartLine = 0;
  long long firstStartColumn = 0;

  void add(int line, long long column, LevelFindingKind kind, const std::string &message);
  void check_cell(const Line &line, int p);
  void check_tile(const Line &line, int p);
  bool tile_part(int p, int r, int entry, int &dc, int &dr) const;
};

void Checker::add(int line, long long column, LevelFindingKind kind, const std::string &message) {
  if (noStartPointDue && (line > 1 || column > 1)) finish();
  report({line, column, LEVEL_FINDINGS[kind].code, message});
}

void Checker::finish() {
  if (!noStartPointDue) return;
  noStartPointDue = false;
  report({1, 1, LEVEL_FINDINGS[NO_START_POINT].code,
          format_text("no start point '%c' in the %d x %d cells the editor reads", START_POINT_CHAR,
                      SCREEN_COLUMNS, SCREEN_ROWS)});
}

// The row's findings by column: its cells, then what lies past column 30; a CR in
// column 31 comes before the count that starts there.
void Checker::check_row(const Line &line, const std::vector<long long> &lateCrs) {
  for (int p = 0; p < line.length && p < SCREEN_COLUMNS; p++) check_cell(line, p);
  const char *ignored =
      "carriage return without line feed; the editor ignores it with the rest of the line";
  size_t cr = 0;
  if (cr < lateCrs.size() && lateCrs[cr] == SCREEN_COLUMNS + 1)
    add(line.number, lateCrs[cr++], CARRIAGE_RETURN_IGNORED, ignored);
  if (line.length > SCREEN_COLUMNS) {
    long long extra = line.length - SCREEN_COLUMNS;
    add(line.number, SCREEN_COLUMNS + 1, PAST_LAST_COLUMN,
        count_phrase(extra, "character") +
            format_text(" past column %d; the editor ignores %s", SCREEN_COLUMNS,
                        extra == 1 ? "it" : "them"));
  }
  for (; cr < lateCrs.size(); cr++) add(line.number, lateCrs[cr], CARRIAGE_RETURN_IGNORED, ignored);
  if (line.endsInCr)
    add(line.number, line.length + 1, CARRIAGE_RETURN_LINE_END,
        "carriage return without line feed; the editor takes it as the end of the last line");
}

void Checker::check_cell(const Line &line, int p) {
  unsigned char c = line.cells[p];
  int entry = cells.entryGrid[(line.number - 1) * cells.width + p];
  if (c == START_POINT_CHAR) {
    if (firstStartLine == 0) {
      firstStartLine = line.number;
      firstStartColumn = p + 1;
    } else {
      add(line.number, p + 1, ANOTHER_START_POINT,
          format_text("another start point '%c' (the first is at %d:%lld); the editor reads it "
                      "as an empty cell",
                      START_POINT_CHAR, firstStartLine, firstStartColumn));
    }
    return;
  }
  if (c == 0)
    add(line.number, p + 1, ZERO_BYTE, "zero byte; the editor reads it as " + cell_name(entry));
  else if (c == '\r')
    add(line.number, p + 1, CARRIAGE_RETURN_CELL,
        "carriage return without line feed; the editor reads it as a cell: " + cell_name(entry));
  else if (!claimed(c))
    add(line.number, p + 1, shows_fixed_graphic(c) ? UNCLAIMED_FIXED_GRAPHIC : UNCLAIMED_CHARACTER,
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
    add(line.number, p + 1, INCOMPLETE_TILE,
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
      add(line.number, p + 1, INCOMPLETE_TILE,
          what + format_text("the editor shows its part at column %d, row %d here", dc + 1, dr + 1));
      return;
    }
  }
}

void Checker::check_lines_past_last(long long extra) {
  if (extra == 0) return;
  add(SCREEN_ROWS + 1, 1, PAST_LAST_LINE,
      count_phrase(extra, "line") + format_text(" past line %d; the editor ignores %s",
                                                SCREEN_ROWS, extra == 1 ? "it" : "them"));
}

}  // namespace

bool check_level(FILE *in, const LevelMap &cells, const std::function<void(const Finding &)> &report) {
  const bool startPoint = has_start_point(in);
  if (ferror(in) || fseek(in, 0, SEEK_SET) != 0) return false;
  Checker checker(cells, report, startPoint);
  ByteStream stream(in);
  Line line;
  std::vector<long long> lateCrs;
  for (line.number = 1; line.number <= SCREEN_ROWS; line.number++) {
    lateCrs.clear();
    if (!read_line(stream, line, &lateCrs)) break;
    checker.check_row(line, lateCrs);
  }
  long long extra = 0;
  while (read_line(stream, line, nullptr)) extra++;
  if (ferror(in)) return false;
  checker.check_lines_past_last(extra);
  checker.finish();
  return true;
}

namespace {

const char HELP_BEFORE_CODES[] =
    "usage: tarnby-level check [--assets=DIR] [--format=text|json] LEVEL...\n"
    "\n"
    "Checks each LEVEL against the tile catalogue \"Scenery.txt\" (from the working\n"
    "directory, or from DIR) and prints one line per finding:\n"
    "\n"
    "  FILE:LINE:COLUMN: message\n"
    "\n"
    FORMAT_HELP
    "\n"
    "Lines and columns count from 1, in bytes. The codes and messages, and what they mean:\n"
    "\n";

const char HELP_AFTER_CODES[] =
    "\n"
    "TILE is \"the empty tile\" or \"tile 'NAME'\"; a byte outside printable ASCII is\n"
    "named \"byte 0xHH\" in place of \"character 'C'\"; \"1 character\", \"1 line\" and\n"
    "\"it\" for a single one. Only the 30 x 17 cells the editor reads are checked.\n"
    "\n"
    "Each finding is printed as soon as it is found. A level is read as a stream,\n"
    "so its size is not limited by memory.\n"
    "\n"
    "Exit status: 0 every level clean, 1 findings, 2 a level or the catalogue could\n"
    "not be read, or the command line is wrong (one line on standard error; the\n"
    "other levels are still checked).\n";

const char FILES_WANTED[] = "check takes one or more levels (see --help)";

// The level at `file` checked, each finding printed as soon as it is known; false after
// saying why the file could not be read.
bool check_one_level(const std::string &file, FindingFormat format, bool &found) {
  std::string error;
  FILE *in = open_regular_file(file.c_str());
  if (!in) {
    fail(cannot_read(file, errno));
    return false;
  }
  bool checked = read_level(file, error);
  if (checked) {
    checked = check_level(in, levelMap, [&](const Finding &finding) {
      print_out(finding_line(file, finding, format));
      found = true;
    });
    if (!checked) error = cannot_read(file, errno);
  }
  fclose(in);
  if (!checked) fail(error);
  return checked;
}

int run_check(const Arguments &args) {
  std::string error;
  if (!load_catalogue(args.assets, error)) {
    fail(error);
    return EXIT_CANNOT_RUN;
  }
  bool readAll = true, found = false;
  for (const std::string &file : args.files)
    if (!check_one_level(file, args.format, found)) readAll = false;
  return !readAll ? EXIT_CANNOT_RUN : found ? EXIT_FINDINGS : EXIT_CLEAN;
}

}  // namespace

const Command CHECK_COMMAND = {
    "check", HELP_BEFORE_CODES, LEVEL_FINDINGS, LEVEL_FINDING_KINDS, HELP_AFTER_CODES,
    TAKES_FORMAT, 1, MANY, FILES_WANTED, NO_OUTPUT, PNG_OUTPUT, run_check};
