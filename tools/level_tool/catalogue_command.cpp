// `tarnby-level catalogue`: one self-contained HTML file with every usable tile in
// palette order, its pictures, its character and its scenery findings, for a designer
// who writes levels by hand with the page beside the text editor. Each tile gets the two
// pictures a designer meets in the editor: the palette button's (compose_tile_image) and
// the tile as painted into a level and drawn by the editor view (place_tile, then
// compose_view), multi-cell tiles whole.
#include <algorithm>

#include "catalogue/catalogue.h"
#include "level/level.h"
#include "tools/level_tool/command.h"
#include "tools/level_tool/escape.h"
#include "tools/level_tool/output_files.h"
#include "tools/level_tool/scenery_command.h"
#include "views/palette_layout.h"

namespace {

const char HELP[] =
    "usage: tarnby-level catalogue [--assets=DIR] OUT.html\n"
    "\n"
    "Writes OUT.html, one page that needs no other file: every usable tile of\n"
    "\"Scenery.txt\" in the order of the editor's palette, with its picture as the palette\n"
    "button shows it and as the editor view paints it (cut from \"gfx.png\"), its\n"
    "character, name, type, size, sheet column and row, animation frames, and the\n"
    "findings of \"tarnby-level scenery\" beside the tiles they are about.\n"
    "\n"
    "  --assets=DIR   read \"Scenery.txt\" and \"gfx.png\" from DIR, not from the\n"
    "                 working directory\n"
    "\n"
    "The page replaces its file whole or not at all, and only an HTML page (or an\n"
    "empty file); it may not be \"Scenery.txt\" or \"gfx.png\".\n"
    "\n"
    "Exit status: 0 written, 2 something could not be read or written, or the\n"
    "command line is wrong (one line on standard error).\n";

const char FILES_WANTED[] = "catalogue takes one page file to write (see --help)";

const int PICTURE_SCALE = 2;    // 16 x 16 graphics are small on a screen

const char PAGE_STYLE[] =
    "body{font:14px/1.45 sans-serif;background:#f3efe4;color:#222;margin:24px}"
    "h1{font-size:22px;margin:0 0 4px}"
    "table{border-collapse:collapse;background:#fffdf7}"
    "th,td{border-bottom:1px solid #d8d2c2;padding:6px 10px;text-align:left;vertical-align:top}"
    "th{background:#e4dcc8}"
    "img{image-rendering:pixelated;image-rendering:crisp-edges;display:block}"
    ".char{font:bold 22px monospace}"
    ".note{color:#666;font-size:12px}"
    ".findings{margin:0;padding-left:18px;color:#9a1c00;max-width:420px}"
    ".file-findings{color:#9a1c00}";

// The `width` x `height` RGB picture as an <img> whose bytes are inlined.
bool picture_tag(const char *kind, const std::vector<unsigned char> &rgb, int width, int height,
                 const std::string &alt, std::string &tag) {
  std::string png;
  if (!png_bytes(rgb.data(), width, height, png)) return false;
  tag = "<img class=\"" + std::string(kind) + "\" width=\"" + std::to_string(width * PICTURE_SCALE) +
        "\" height=\"" + std::to_string(height * PICTURE_SCALE) + "\" alt=\"" + html_text(alt) +
        "\" src=\"data:image/png;base64," +
        base64(reinterpret_cast<const unsigned char *>(png.data()), png.size()) + "\">";
  return true;
}

// The palette button's picture, or a note when the button has none.
bool palette_picture(const SheetImage &sheet, const TileDef &tile, std::string &cell) {
  const int w = palette_cells(tile.width) * CELL_PIXELS, h = palette_cells(tile.height) * CELL_PIXELS;
  if (w == 0 || h == 0) {
    cell = "<span class=\"note\">no picture</span>";
    return true;
  }
  std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
  compose_tile_image(sheet, tile, rgb.data());
  return picture_tag("palette", rgb, w, h, "palette button", cell);
}

// The tile painted at the top-left of a map of the page's own, just its size (one game
// screen at most), and drawn by the editor view.
bool view_picture(const SheetImage &sheet, int entry, std::string &cell) {
  const TileDef &tile = tileCatalogue.entries[entry];
  const int columns = std::min(tile.width, SCREEN_COLUMNS), rows = std::min(tile.height, SCREEN_ROWS);
  if (columns < 1 || rows < 1) {
    cell = "<span class=\"note\">paints nothing</span>";
    return true;
  }
  std::vector<int> graphics(columns * rows), entries(columns * rows);
  LevelMap map = {columns, rows, 0, 0, graphics.data(), entries.data()};
  place_tile(map, 0, 0, entry);
  std::vector<unsigned char> view(VIEW_WIDTH * VIEW_HEIGHT * 3);
  compose_view(sheet, map, view.data());
  const int w = columns * CELL_PIXELS, h = rows * CELL_PIXELS;
  std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; y++)
    std::copy_n(view.begin() + static_cast<size_t>(y) * VIEW_WIDTH * 3, w * 3, rgb.begin() + y * w * 3);
  if (!picture_tag("view", rgb, w, h, "as painted in the view", cell)) return false;
  if (columns < tile.width || rows < tile.height)
    cell += format_text("<span class=\"note\">first %d x %d cells</span>", columns, rows);
  return true;
}

// The character as a designer types it; the ones hard to see or type are spelled out.
std::string character_cell(char shortForm) {
  const unsigned char c = shortForm;
  std::string shown;
  if (c == 0)
    shown = "NUL";
  else if (c == ' ')
    shown = "space";
  else if (c < 0x20 || c >= 0x7f)
    shown = format_text("byte 0x%02X", c);
  else
    shown = html_text(std::string(1, shortForm));
  std::string cell = "<span class=\"char\">" + shown + "</span>";
  const FixedLevelChar *fixed = fixed_level_char(shortForm);
  if (c == static_cast<unsigned char>(START_POINT_CHAR))
    cell += "<br><span class=\"note\">start point; read back as an empty cell</span>";
  else if (fixed && fixed->readAsEmpty)
    cell += "<br><span class=\"note\">read back as an empty cell</span>";
  else if (fixed)
    cell += format_text("<br><span class=\"note\">always shows column %d, row %d</span>",
                        fixed->graphic % SHEET_COLUMNS, fixed->graphic / SHEET_COLUMNS);
  return cell;
}

std::string frames_cell(const TileDef &tile) {
  if (tile.highestFrame <= 0) return "none";
  std::string cell;
  for (int frame = 1; frame <= std::min(tile.highestFrame, MAX_TILE_FRAMES); frame++) {
    const TileFrame &f = tile.frames[frame - 1];
    cell += format_text("%s%d: column %d, row %d", frame > 1 ? "<br>" : "", frame, f.over, f.down);
  }
  if (tile.highestFrame > MAX_TILE_FRAMES)
    cell += format_text("<br><span class=\"note\">frames %d to %d not kept</span>",
                        MAX_TILE_FRAMES + 1, tile.highestFrame);
  return cell;
}

// The findings about `entry` as a list; empty when there are none.
std::string findings_list(const SceneryReport &report, int entry) {
  std::string items;
  for (const SceneryFinding &f : report.findings)
    if (f.entry == entry)
      items += "<li>line " + std::to_string(f.finding.line) + ": " + html_text(f.finding.message) +
               " <span class=\"note\">(" + f.finding.code + ")</span></li>";
  return items.empty() ? "" : "<ul class=\"findings\">" + items + "</ul>";
}

// Whether a finding is about no usable entry: the file's own, and the last section's.
bool about_the_file(const SceneryFinding &f) {
  return f.entry < 0 || f.entry >= tileCatalogue.lastEntry;
}

// The findings about no usable entry.
std::string file_findings(const SceneryReport &report) {
  std::string items;
  for (const SceneryFinding &f : report.findings)
    if (about_the_file(f))
      items += "<li>line " + std::to_string(f.finding.line) + ": " + html_text(f.finding.message) +
               " <span class=\"note\">(" + f.finding.code + ")</span></li>";
  if (items.empty()) return "";
  return "<h2 id=\"about-the-file\">About the file</h2><ul class=\"file-findings\">" + items +
         "</ul>";
}

// One line a finding, by position, each linked to the row of its tile (or to the
// file's own findings), so that a designer sees at once what to look at.
std::string findings_summary(const SceneryReport &report) {
  if (report.findings.empty()) return "<p class=\"summary\">No findings.</p>\n";
  std::string items;
  for (const SceneryFinding &f : report.findings) {
    const std::string target = about_the_file(f) ? "about-the-file" : "entry-" + std::to_string(f.entry);
    const std::string what = about_the_file(f) ? "the file" : tile_name(f.entry);
    items += "<li><a href=\"#" + target + "\">line " + std::to_string(f.finding.line) + ": " +
             html_text(what) + "</a> <span class=\"note\">(" + f.finding.code + ")</span></li>";
  }
  return "<p class=\"summary\">" + std::to_string(report.findings.size()) + " finding" +
         (report.findings.size() == 1 ? "" : "s") + ":</p><ul class=\"summary\">" + items +
         "</ul>\n";
}

bool entry_row(const SceneryReport &report, const SheetImage &sheet, int entry, std::string &row) {
  const TileDef &tile = tileCatalogue.entries[entry];
  std::string palette, view;
  if (!palette_picture(sheet, tile, palette) || !view_picture(sheet, entry, view)) return false;
  const char *type = tile_type_word(tile.type);
  const int line =
      static_cast<size_t>(entry) < report.sectionLines.size() ? report.sectionLines[entry] : 0;
  row = "<tr id=\"entry-" + std::to_string(entry) + "\" data-entry=\"" + std::to_string(entry) +
        "\"><td>" + palette + "</td><td>" + view + "</td><td>" + character_cell(tile.shortForm) +
        "</td><td>" + html_text(tile.name) +
        (line ? "<br><span class=\"note\">line " + std::to_string(line) + "</span>" : "") +
        "</td><td>" + (type ? type : std::to_string(tile.type)) + "</td><td>" +
        format_text("%d x %d", tile.width, tile.height) + "</td><td>" +
        format_text("%d, %d", tile.over, tile.down) + "</td><td>" + frames_cell(tile) +
        "</td><td>" + findings_list(report, entry) + "</td></tr>\n";
  return true;
}

// The page for `tileCatalogue` as check_scenery left it with `report`, its pictures
// composed from `sheet` by the editor's own composition and inlined as PNG data, so the
// page needs no other file, no network and no script; each tile is painted into a map
// of the page's own. Returns false when a picture could not be encoded.
bool catalogue_page(const SceneryReport &report, const SheetImage &sheet, std::string &html) {
  const std::vector<PaletteButton> order = layout_palette(tileCatalogue, TILE_SELECTION_WIDTH);
  std::string rows;
  for (const PaletteButton &button : order) {
    std::string row;
    if (!entry_row(report, sheet, button.entry, row)) return false;
    rows += row;
  }
  html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<title>Tile catalogue: " + html_text(report.path) + "</title>\n<style>" + PAGE_STYLE +
         "</style>\n</head>\n<body>\n<h1>Tile catalogue</h1>\n<p>" +
         std::to_string(order.size()) + " usable tile" + (order.size() == 1 ? "" : "s") +
         " of <code>" + html_text(report.path) +
         "</code>, in the order of the editor's palette. Each is shown as its palette button "
         "shows it and as the editor view paints it; a level file writes its character in "
         "every cell it covers.</p>\n" +
         findings_summary(report) + file_findings(report) +
         "\n<table>\n<thead><tr><th>Palette</th><th>In the view</th><th>Character</th>"
         "<th>Name</th><th>Type</th><th>Cells</th><th>Sheet column, row</th><th>Frames</th>"
         "<th>Findings</th></tr></thead>\n<tbody>\n" +
         rows + "</tbody>\n</table>\n</body>\n</html>\n";
  return true;
}

int run_catalogue(const Arguments &args) {
  CheckedScenery scenery;
  if (!read_scenery(args, scenery)) return EXIT_CANNOT_RUN;
  std::string html, error;
  if (!catalogue_page(scenery.report, sheet_view(scenery.sheet.get()), html)) {
    fail("cannot write '" + args.files[0] + "': a picture could not be encoded");
    return EXIT_CANNOT_RUN;
  }
  if (write_page(args.files[0], html, error)) return EXIT_CLEAN;
  fail(error);
  return EXIT_CANNOT_RUN;
}

}  // namespace

const Command CATALOGUE_COMMAND = {"catalogue", HELP, nullptr, 0, "", TAKES_NOTHING_MORE, 1, 1,
                                   FILES_WANTED, 0, HTML_OUTPUT, run_catalogue};
