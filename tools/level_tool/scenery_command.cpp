// The scenery command. Its checker takes findings about lines (unknown words, skipped
// sections, cut names, frames without a slot) while the editor's parser reads the file,
// and findings about tiles (characters, graphics, sizes) from the catalogue it made.
#include "tools/level_tool/scenery_command.h"

#include <algorithm>
#include <cstring>

#include "catalogue/catalogue.h"
#include "level/level.h"
#include "tools/level_tool/assets.h"
#include "views/palette_layout.h"

// Judges "Scenery.txt" in two passes. While the parser runs, its callbacks note line numbers and
// attribute counts by catalogue entry in a Reading, and add the findings that need only the line
// at hand. The second pass walks the finished global tileCatalogue and uses those notes to place
// its findings on a line. It cannot start earlier, because a later section may still take over a
// character. The findings are then sorted by position, and the scenery command prints them and
// turns their presence into its exit status.
constexpr FindingRow SCENERY_FINDINGS[SCENERY_FINDING_KINDS] = {
    {DUPLICATE_CHARACTER, "duplicate-character",
     "CHARACTER also stands for section 'NAME' (line L), which level files read it as;\n"
     "cells painted with TILE become section 'NAME' after Save and Open\n"
     "    (the last section to give a character owns it in level files)"},
    {NO_CHARACTER, "no-character",
     "TILE has no character; the editor saves its cells as zero bytes[, which level\n"
     "files read as TILE]"},
    {EMPTY_CHARACTER, "empty-character",
     "CHARACTER is read as an empty cell by the editor; cells painted with TILE become\n"
     "the empty tile after Save and Open\n"
     "    (\"y\"; \"M\" is the start point, which \"Start\" paints and which is read back\n"
     "    as an empty cell by design)"},
    {FIXED_GRAPHIC_CHARACTER, "fixed-graphic-character",
     "CHARACTER always shows the game's graphic at sheet column C, row R in level\n"
     "files; cells painted with TILE (column C, row R) change picture after Save and Open\n"
     "    (for u, v, x and z)"},
    {NO_START_SECTION, "no-start-section",
     "no section gives the start point 'M'; the palette's \"Start\" button paints the\n"
     "empty tile"},
    {OUTSIDE_SHEET, "outside-sheet",
     "TILE: N of its W x H cells lie outside \"gfx.png\" (W x H pixels), the first at\n"
     "sheet column C, row R; the editor paints them (255, 0, 128) there\n"
     "    (\"all its cells lie\" or \"its cell lies\" when none is inside, \"1 ... lies\"\n"
     "    and \"it\" for one; graphics in sheet columns 30 and 31\n"
     "    lie beyond a 512-pixel sheet, and columns past 31 run on into the next rows)"},
    {PALETTE_OUTSIDE_SHEET, "palette-outside-sheet",
     "TILE: N of its palette button's W x H cells lie outside \"gfx.png\" (W x H\n"
     "pixels), the first at sheet column C, row R, where the editor view wraps into\n"
     "the next sheet row; the palette paints them (255, 0, 128) there\n"
     "    (the palette's picture takes sheet columns past 31 as they stand, the view\n"
     "    from the next rows; the same forms of \"N of ... lie\" as outside-sheet)"},
    {TRANSPARENT_TILE, "transparent-tile",
     "TILE: every block of it in \"gfx.png\" is wholly transparent; the editor view\n"
     "paints it as plain backdrop (0, 192, 192)[, the palette as sky (136, 204, 255)]\n"
     "    (the palette's part when its picture shows nothing but sky)"},
    {TOP_LEFT_GRAPHIC, "top-left-graphic",
     "TILE: the editor view draws sheet column 0, row 0 as the empty graphic (column\n"
     "29, row 9), so that cell of it shows empty"},
    {SIZE_PAINTS_NOTHING, "size-paints-nothing",
     "TILE is W x H cells; painting it changes no cell\n"
     "    (\"Width\" or \"Height\" below 0 in the file)"},
    {SIZE_CAPPED, "size-capped",
     "TILE is W x H cells; its palette button shows only W x H of them\n"
     "    (the palette shows at most 48 x 48 cells of a tile)"},
    {UNKNOWN_TYPE, "unknown-type",
     "the editor prints \"Found an unknown tile type in the config file: 'WORD'.\" at\n"
     "start-up and keeps type TYPE"},
    {UNKNOWN_ATTRIBUTE, "unknown-attribute",
     "the editor prints \"Found an unknown tile attribute name in the config file:\n"
     "'KEY'.\" at start-up and ignores the line\n"
     "    (a key is followed by exactly one space, \"=\" and one space)"},
    {NAME_CUT, "name-cut",
     "section name of N characters; the editor keeps its first 127: 'NAME'"},
    {FRAME_PAST_LAST, "frame-past-last",
     "frame N is past the 6 frames the editor keeps; the lines under it set the tile's\n"
     "own values only"},
    {SECTIONS_PAST_LAST, "sections-past-last",
     "N sections past the 256th; the editor skips them whole"},
    {LAST_SECTION, "last-section",
     "section 'NAME' is the last the editor reads, which is never a usable tile: the\n"
     "palette has no button for it[; level files still read CHARACTER as it]\n"
     "    (when it has attribute lines: the file's final section only closes it)"},
};
// add() looks up a finding's code with its kind as the index, so a row out of order would print
// another kind's code.
static_assert(rows_in_kind_order(SCENERY_FINDINGS, SCENERY_FINDING_KINDS), "a row out of place");

namespace {

// A tile is checked over the cells a palette button shows at most: a larger tile is
// already a finding of its own, and no sheet has graphics that far out.
const int CHECKED_CELLS_MAX = PALETTE_CELLS_MAX;

// Notes gathered during the parse and read again by the checks after it. The report is held by
// reference and must outlive this. The two vectors here and the report's sectionLines are indexed
// by entry and kept at one length by make_room.
struct Reading {
  SceneryReport &report;
  std::string printed;          // what the editor prints for the line being parsed
  std::vector<int> shortFormLines;  // by entry, the line that gave its short form; 0 for none
  std::vector<int> attributeLines;  // by entry, how many known attribute lines it has
  int skippedSections, firstSkippedLine;
};

// The kind only selects the code; the caller words the message. An `entry` of -1 marks a finding
// about the file as a whole.
void add(SceneryReport &report, int entry, int line, SceneryFindingKind kind,
         const std::string &message) {
  // Findings here are about whole lines or tiles, so the column is 1 throughout.
  report.findings.push_back({{line, 1, SCENERY_FINDINGS[kind].code, message}, entry});
}

// Makes room for what is noted about `entry`; lines before the first header belong to
// entry 0, as the first section does.
void make_room(Reading &reading, int entry) {
  // Taking the larger size means the tables grow but never shrink, so earlier notes survive. Entry
  // 4 with three slots gives five, the new ones 0, which stands for "no line" or "no attributes".
  const size_t size = std::max(reading.shortFormLines.size(), static_cast<size_t>(entry) + 1);
  reading.report.sectionLines.resize(size, 0);
  reading.shortFormLines.resize(size, 0);
  reading.attributeLines.resize(size, 0);
}

// Needs make_room to have run for `entry`, as it writes straight into sectionLines.
void note_section(Reading &reading, const SceneryLine &line, int entry) {
  reading.report.sectionLines[entry] = line.number;
  // The parser has cut the header at its "]", so what follows "[" is the whole name.
  size_t written = strlen(line.text + 1), kept = strlen(tileCatalogue.entries[entry].name);
  // Comparing with the name the catalogue holds shows a cut without repeating the limit here: 130
  // characters written and 127 kept give "section name of 130 characters; the editor keeps its
  // first 127".
  if (written > kept)
    add(reading.report, entry, line.number, NAME_CUT,
        format_text("section name of %zu characters; the editor keeps its first %zu: '%s'",
                    written, kept, tileCatalogue.entries[entry].name));
}

// The editor's console lines of a line, as findings quote them; its standard error
// line (sections skipped) is a finding of its own.
void note_message(Reading &reading, const SceneryMessage &message) {
  // Text is appended, since a line may print more than one piece. note_line takes it up, which
  // relies on the parser giving a line's messages before the line itself.
  if (!message.toStandardError) reading.printed += message.text;
}

// Called by the parser for a line it has just taken, so the catalogue already shows that line's
// effect and lastEntry is the entry it belongs to.
void note_line(Reading &reading, const SceneryLine &line) {
  const int entry = tileCatalogue.lastEntry;
  // The printed text is taken and cleared whatever the kind of line, or text from a line that
  // makes no finding would turn up in a later line's message.
  const std::string printed = reading.printed;
  reading.printed.clear();
  make_room(reading, entry);
  switch (line.kind) {
  case SCENERY_SECTION:
    note_section(reading, line, entry);
    break;
  case SCENERY_SKIPPED_SECTION:
    // Only the count and the first line are kept here; parse_noting_lines makes one finding of
    // them once the total is known.
    if (reading.skippedSections++ == 0) reading.firstSkippedLine = line.number;
    break;
  case SCENERY_FRAME:
    // Frame 6 is still kept, so frame 7 is the first to be reported.
    if (line.frame > MAX_TILE_FRAMES)
      add(reading.report, entry, line.number, FRAME_PAST_LAST,
          format_text("frame %d is past the %d frames the editor keeps; the lines under it set "
                      "the tile's own values only",
                      line.frame, MAX_TILE_FRAMES));
    break;
  case SCENERY_SHORT_FORM:
    // A repeated short form overwrites the line noted before, so findings about the character
    // point at the last line that set it.
    reading.shortFormLines[entry] = line.number;
    reading.attributeLines[entry]++;
    break;
  // These lines matter only as a count: check_last_section uses it to tell a section meant as a
  // tile from a bare closing header.
  case SCENERY_GEOMETRY:
  case SCENERY_TYPE:
    reading.attributeLines[entry]++;
    break;
  // The type quoted is the one the catalogue holds after the line was refused. Neither unknown
  // words nor unknown keys count as attribute lines.
  case SCENERY_UNKNOWN_TYPE:
    add(reading.report, entry, line.number, UNKNOWN_TYPE,
        "the editor prints \"" + printed + "\" at start-up and keeps type " +
            tile_type_word(tileCatalogue.entries[entry].type));
    break;
  case SCENERY_UNKNOWN_KEY:
    add(reading.report, entry, line.number, UNKNOWN_ATTRIBUTE,
        "the editor prints \"" + printed + "\" at start-up and ignores the line");
    break;
  case SCENERY_IGNORED:
  case SCENERY_SKIPPED:
    break;
  }
}

// Runs the editor's parser over the file, noting each line and its messages.
bool parse_noting_lines(Reading &reading, std::string &error) {
  // Both callbacks hold `reading` by reference, which is sound because the observer is used only
  // during the parse call below.
  const SceneryObserver observer = {
      [&reading](const SceneryLine &line) { note_line(reading, line); },
      [&reading](const SceneryMessage &message) { note_message(reading, message); }};
  // A failed parse returns before the skipped sections are summed up, so the report may then hold
  // only part of the findings.
  if (!parse_catalogue_file(reading.report.path, &observer, error)) return false;
  // However many sections were skipped, they make one finding at the first one's line, tied to no
  // entry: three give "3 sections past the 256th; the editor skips them whole".
  if (reading.skippedSections > 0)
    add(reading.report, -1, reading.firstSkippedLine, SECTIONS_PAST_LAST,
        format_text("%d section%s past the %dth; the editor skips %s whole",
                    reading.skippedSections, reading.skippedSections == 1 ? "" : "s",
                    MAX_TILE_DEFS, reading.skippedSections == 1 ? "it" : "them"));
  return true;
}

// The line that gave the entry its character, else its header.
int character_line(const Reading &reading, int entry) {
  // A 0 means no line gave the entry a character, so the header is the nearest place to point at.
  int line = reading.shortFormLines[entry];
  return line ? line : reading.report.sectionLines[entry];
}

// Follows the entry's character through Save and Open. No character, or one read back as empty,
// settles the matter and returns; a fixed graphic does not, so one tile can get both the
// fixed-graphic and the duplicate finding.
void check_character(Reading &reading, int entry) {
  const TileDef &tile = tileCatalogue.entries[entry];
  // Held as unsigned char because it indexes entryByChar; a plain char above 127 could be
  // negative.
  const unsigned char c = tile.shortForm;
  const int owner = tileCatalogue.entryByChar[c];
  const int line = character_line(reading, entry);
  SceneryReport &report = reading.report;
  // Cells without a character are saved as zero bytes, and entryByChar[0] tells which entry those
  // bytes come back as. That part of the message is left out when it is this same entry.
  if (c == 0) {
    add(report, entry, line, NO_CHARACTER,
        tile_name(entry) + " has no character; the editor saves its cells as zero bytes" +
            (owner == entry ? "" : ", which level files read as " + tile_name(owner)));
    return;
  }
  const FixedLevelChar *fixed = fixed_level_char(c);
  if (fixed && fixed->readAsEmpty) {
    // The start point's section is what "Start" paints; reading it back as an empty cell
    // is what a start point is.
    if (c != START_POINT_CHAR)
      add(report, entry, line, EMPTY_CHARACTER,
          byte_name(c) + " is read as an empty cell by the editor; cells painted with " +
              tile_name(entry) + " become the empty tile after Save and Open");
    return;
  }
  // The comparison is of sheet graphics, not of the column and row as written, so a tile that
  // reaches the fixed graphic by a column past 31 is not reported.
  if (fixed && graphic_index(tile.over, tile.down) != fixed->graphic)
    add(report, entry, line, FIXED_GRAPHIC_CHARACTER,
        byte_name(c) +
            format_text(" always shows the game's graphic at sheet column %d, row %d in level "
                        "files; cells painted with ",
                        fixed->graphic % SHEET_COLUMNS, fixed->graphic / SHEET_COLUMNS) +
            tile_name(entry) +
            format_text(" (column %d, row %d) change picture after Save and Open", tile.over,
                        tile.down));
  // entryByChar names a single owner for a character. If sections A and B both give 'a' and B
  // comes last, A gets the finding and B none. The owner may be the file's final section, which
  // the loop in check_scenery does not visit but make_room has made room for.
  if (owner != entry) {
    std::string ownerName = format_text("section '%s'", tileCatalogue.entries[owner].name);
    add(report, entry, line, DUPLICATE_CHARACTER,
        byte_name(c) + " also stands for " + ownerName +
            format_text(" (line %d), which level files read it as; cells painted with ",
                        character_line(reading, owner)) +
            tile_name(entry) + " become " + ownerName + " after Save and Open");
  }
}

// One dimension is enough for either finding. A tile of 0 x 3 cells paints nothing; one of 60 x 10
// is reported as showing only 48 x 10. The first test wins, so a tile gets at most one of the two.
void check_size(SceneryReport &report, int entry) {
  const TileDef &tile = tileCatalogue.entries[entry];
  const int line = report.sectionLines[entry];
  if (tile.width < 1 || tile.height < 1)
    add(report, entry, line, SIZE_PAINTS_NOTHING,
        tile_name(entry) + format_text(" is %d x %d cells; painting it changes no cell",
                                       tile.width, tile.height));
  else if (tile.width > PALETTE_CELLS_MAX || tile.height > PALETTE_CELLS_MAX)
    add(report, entry, line, SIZE_CAPPED,
        tile_name(entry) +
            format_text(" is %d x %d cells; its palette button shows only %d x %d of them",
                        tile.width, tile.height, palette_cells(tile.width),
                        palette_cells(tile.height)));
}

// Which of `w` x `h` cells of a tile a phrase means: "N of its W x H cells lie", or all
// of them, or its one cell; `owner` says whose cells they are ("its", "its palette
// button's").
std::string which_cells(int count, int w, int h, const TileDef &tile, const char *owner) {
  // The single cell has to be tested first, as it also meets the next condition and would read
  // "all its cells lie". Two cells out of a 3 x 2 tile give "2 of its 3 x 2 cells lie", and one
  // gives "1 of its 3 x 2 cells lies".
  if (count == w * h && count == 1) return format_text("%s cell lies", owner);
  if (count == w * h) return format_text("all %s cells lie", owner);
  return format_text("%d of %s %d x %d cells %s", count, owner, tile.width, tile.height,
                     count == 1 ? "lies" : "lie");
}

// Whether the palette picture of the tile shows nothing but sky, as it shows the
// transparent blocks it reads.
bool palette_all_sky(const SheetImage &sheet, const TileDef &tile) {
  // Both sides must be at least one cell, which check_graphics ensures before it calls this; an
  // empty picture would count as all sky.
  const int w = palette_cells(tile.width) * CELL_PIXELS, h = palette_cells(tile.height) * CELL_PIXELS;
  std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
  compose_tile_image(sheet, tile, rgb.data());
  // Steps a pixel at a time, three bytes each, and stops at the first that is not the sky colour.
  for (size_t i = 0; i < rgb.size(); i += 3)
    if (rgb[i] != SKY_COLOUR.r || rgb[i + 1] != SKY_COLOUR.g || rgb[i + 2] != SKY_COLOUR.b)
      return false;
  return true;
}

// The graphics the editor view paints for the tile's cells, as place_tile gives them,
// and the blocks its palette button shows.
void check_graphics(SceneryReport &report, const SheetImage &sheet, int entry) {
  // Walks the tile's cells once, counting four things, and words the findings afterwards so that
  // each kind is told at most once a tile, with its count or first position.
  const TileDef &tile = tileCatalogue.entries[entry];
  const int w = std::min(tile.width, CHECKED_CELLS_MAX), h = std::min(tile.height, CHECKED_CELLS_MAX);
  // check_size has already reported such a tile. Going on would also call a 0 x 3 tile
  // transparent, since its zero transparent cells equal its zero cells.
  if (w < 1 || h < 1) return;
  int outside = 0, transparent = 0, hidden = 0, firstOutside = 0;
  int paletteOutside = 0, firstPaletteColumn = 0, firstPaletteRow = 0;
  for (int i = 0; i < h; i++)
    for (int j = 0; j < w; j++) {
      // Widened before the addition, because the column and row come from the file and a huge
      // value plus `j` or `i` could overflow an int.
      int g = graphic_index(static_cast<long long>(tile.over) + j,
                            static_cast<long long>(tile.down) + i);
      // shown_graphic gives the graphic the view really draws. Where it differs, the cell shows
      // something other than the tile's own graphic, which is what top-left-graphic reports.
      if (shown_graphic(g) != g) hidden++;
      // The sheet is tested with the graphic that is drawn, while firstOutside keeps the tile's
      // own `g` for the message.
      const bool inside = block_inside_sheet(sheet, shown_graphic(g));
      if (!inside) {
        if (outside++ == 0) firstOutside = g;
      } else if (block_transparent(sheet, shown_graphic(g))) {
        // Reached only for blocks inside the sheet, so a tile with any cell outside cannot reach
        // the full count that transparent-tile needs.
        transparent++;
      }
      // Where the view's cell lies outside too, outside-sheet says it for both pictures.
      if (inside && !tile_image_block_inside(sheet, tile, j, i) && paletteOutside++ == 0) {
        // Kept as column and row, since a graphic index would lose the difference: for a tile at
        // column 31, its second cell is column 32 to the palette but column 0 of the next row to
        // the view.
        firstPaletteColumn = tile.over + j;
        firstPaletteRow = tile.down + i;
      }
    }
  const int line = report.sectionLines[entry];
  // The first graphic is split back into column and row, so a cell whose column ran past 31 is
  // told at the wrapped place the view reads.
  if (outside > 0)
    add(report, entry, line, OUTSIDE_SHEET,
        tile_name(entry) +
            format_text(": %s outside \"gfx.png\" (%d x %d pixels), the first at sheet column "
                        "%d, row %d; the editor paints %s (%d, %d, %d) there",
                        which_cells(outside, w, h, tile, "its").c_str(), sheet.width, sheet.height,
                        firstOutside % SHEET_COLUMNS, firstOutside / SHEET_COLUMNS,
                        outside == 1 ? "it" : "them", OUTSIDE_SHEET_COLOUR.r,
                        OUTSIDE_SHEET_COLOUR.g, OUTSIDE_SHEET_COLOUR.b));
  if (paletteOutside > 0)
    add(report, entry, line, PALETTE_OUTSIDE_SHEET,
        tile_name(entry) +
            format_text(": %s outside \"gfx.png\" (%d x %d pixels), the first at sheet column "
                        "%d, row %d, where the editor view wraps into the next sheet row; the "
                        "palette paints %s (%d, %d, %d) there",
                        which_cells(paletteOutside, w, h, tile, "its palette button's").c_str(),
                        sheet.width, sheet.height, firstPaletteColumn, firstPaletteRow,
                        paletteOutside == 1 ? "it" : "them", OUTSIDE_SHEET_COLOUR.r,
                        OUTSIDE_SHEET_COLOUR.g, OUTSIDE_SHEET_COLOUR.b));
  // The tile's picture is composed only now that its checked blocks have proved transparent. The
  // palette still needs its own look: where the view wraps into the next row, the palette may be
  // outside the sheet and paint the outside colour instead of sky.
  if (transparent == w * h)
    add(report, entry, line, TRANSPARENT_TILE,
        tile_name(entry) +
            format_text(": every block of it in \"gfx.png\" is wholly transparent; the editor "
                        "view paints it as plain backdrop (%d, %d, %d)",
                        BACKDROP_COLOUR.r, BACKDROP_COLOUR.g, BACKDROP_COLOUR.b) +
            (palette_all_sky(sheet, tile)
                 ? format_text(", the palette as sky (%d, %d, %d)", SKY_COLOUR.r, SKY_COLOUR.g,
                               SKY_COLOUR.b)
                 : ""));
  // The empty graphic's place is worked out from its index: with 32 columns to a row, column 29,
  // row 9 is 9 * 32 + 29 = 317, and 317 % 32 and 317 / 32 give 29 and 9 again.
  if (hidden > 0)
    add(report, entry, line, TOP_LEFT_GRAPHIC,
        tile_name(entry) +
            format_text(": the editor view draws sheet column 0, row 0 as the empty graphic "
                        "(column %d, row %d), so that cell of it shows empty",
                        EMPTY_GRAPHIC % SHEET_COLUMNS, EMPTY_GRAPHIC / SHEET_COLUMNS));
}

// The final section only closes the file; one with attribute lines was meant as a tile.
void check_last_section(Reading &reading) {
  // The loop in check_scenery stops before this entry, so its character, size and graphics go
  // unchecked. A last section without a header or without attribute lines gets no finding.
  const int last = tileCatalogue.lastEntry;
  if (reading.report.sectionLines[last] == 0 || reading.attributeLines[last] == 0) return;
  const unsigned char c = tileCatalogue.entries[last].shortForm;
  std::string reads;
  // The character is mentioned only when this section owns it; byte 0 means it has none.
  if (c != 0 && tileCatalogue.entryByChar[c] == last)
    reads = "; level files still read " + byte_name(c) + " as it";
  add(reading.report, last, reading.report.sectionLines[last], LAST_SECTION,
      format_text("section '%s' is the last the editor reads, which is never a usable tile: "
                  "the palette has no button for it%s",
                  tileCatalogue.entries[last].name, reads.c_str()));
}

void check_start_point(SceneryReport &report) {
  const unsigned char start = START_POINT_CHAR;
  // A 0 in entryByChar can mean either that no section gives the character or that entry 0 does,
  // so entry 0's own character has to settle it.
  if (tileCatalogue.entryByChar[start] != 0 || tileCatalogue.entries[0].shortForm == START_POINT_CHAR)
    return;
  add(report, -1, 1, NO_START_SECTION,
      format_text("no section gives the start point '%c'; the palette's \"Start\" button "
                  "paints the empty tile",
                  START_POINT_CHAR));
}

}  // namespace

// Parsing has to finish before the tile checks, which read the whole catalogue and the line notes.
// On failure `report` has been reset and may be partly filled, so only `error` is of use to the
// caller.
bool check_scenery(const std::string &folder, const SheetImage &sheet, SceneryReport &report,
                   std::string &error) {
  report = SceneryReport();
  report.path = asset_path(folder, "Scenery.txt");
  Reading reading = {report, "", {}, {}, 0, 0};
  if (!parse_noting_lines(reading, error)) return false;
  // A file that gave the parser no line leaves the tables empty, and check_last_section would then
  // index past their end.
  make_room(reading, tileCatalogue.lastEntry);
  check_start_point(report);
  // Stops short of lastEntry, since the final section is never a usable tile; with a single
  // section no tile is checked.
  for (int entry = 0; entry < tileCatalogue.lastEntry; entry++) {
    check_character(reading, entry);
    check_size(report, entry);
    check_graphics(report, sheet, entry);
  }
  check_last_section(reading);
  // Line findings were added during the parse and tile findings after it, so they are out of order
  // here. The stable sort leaves those that compare equal in the order they were added: character,
  // size, then graphics.
  std::stable_sort(report.findings.begin(), report.findings.end(),
                   [](const SceneryFinding &a, const SceneryFinding &b) {
                     return finding_before(a.finding, b.finding);
                   });
  return true;
}

// Reports a failure itself through fail(), so the caller only has to return its exit status. The
// decoded sheet stays in `scenery`, where it outlives the check.
bool read_scenery(const Arguments &args, CheckedScenery &scenery) {
  std::string error;
  // The sheet first: a missing "gfx.png" is said before the findings it would change.
  if (!load_sheet(args.assets, scenery.sheet, error) ||
      !check_scenery(args.assets, sheet_view(scenery.sheet.get()), scenery.report, error)) {
    fail(error);
    return false;
  }
  return true;
}

namespace {

// The help comes in two halves, and SCENERY_COMMAND passes the rows of SCENERY_FINDINGS between
// them, so the wording there is also help text.
const char HELP_BEFORE_CODES[] =
    "usage: tarnby-level scenery [--assets=DIR] [--format=text|json]\n"
    "\n"
    "Checks \"Scenery.txt\" against what the editor and its level reader do with it, and\n"
    "its tiles against \"gfx.png\" (both from the working directory, or from DIR), and\n"
    "prints one line per finding:\n"
    "\n"
    "  Scenery.txt:LINE:COLUMN: message\n"
    "\n"
    FORMAT_HELP
    "\n"
    "The codes and messages, and what they mean:\n"
    "\n";

const char HELP_AFTER_CODES[] =
    "\n"
    "TILE is \"tile 'NAME'\"; CHARACTER is \"character 'C'\", or \"byte 0xHH\" outside\n"
    "printable ASCII. Tiles are checked over their first 48 x 48 cells.\n"
    "\n"
    "Exit status: 0 clean, 1 findings, 2 \"Scenery.txt\" or \"gfx.png\" could not be\n"
    "read, or the command line is wrong (one line on standard error).\n";

const char FILES_WANTED[] =
    "scenery takes no file; it reads the assets folder's \"Scenery.txt\" (see --help)";

// Findings are a result, not a failure: they go out through print_out and give EXIT_FINDINGS,
// while EXIT_CANNOT_RUN is kept for assets that could not be read.
int run_scenery(const Arguments &args) {
  CheckedScenery scenery;
  if (!read_scenery(args, scenery)) return EXIT_CANNOT_RUN;
  for (const SceneryFinding &finding : scenery.report.findings)
    print_out(finding_line(scenery.report.path, finding.finding, args.format));
  return scenery.report.findings.empty() ? EXIT_CLEAN : EXIT_FINDINGS;
}

}  // namespace

const Command SCENERY_COMMAND = {
    "scenery", HELP_BEFORE_CODES, SCENERY_FINDINGS, SCENERY_FINDING_KINDS, HELP_AFTER_CODES,
    TAKES_FORMAT, 0, 0, FILES_WANTED, NO_OUTPUT, PNG_OUTPUT, run_scenery};
