// The findings of `tarnby-level scenery`: what in "Scenery.txt" the editor will do other
// than a designer may expect, told by line and column. The file is read once, by the
// editor's own parser, which tells the checker about every line as it takes it.
#ifndef TARNBY_LEVEL_TOOL_SCENERY_CHECK_H
#define TARNBY_LEVEL_TOOL_SCENERY_CHECK_H

#include <string>
#include <vector>

#include "tools/level_tool/finding.h"
#include "views/compose.h"

// The codes of scenery's findings, one a kind; the help lists every one.
enum SceneryFindingKind {
  DUPLICATE_CHARACTER, NO_CHARACTER, EMPTY_CHARACTER, FIXED_GRAPHIC_CHARACTER, NO_START_SECTION,
  OUTSIDE_SHEET, PALETTE_OUTSIDE_SHEET, TRANSPARENT_TILE, TOP_LEFT_GRAPHIC, SIZE_PAINTS_NOTHING,
  SIZE_CAPPED, UNKNOWN_TYPE, UNKNOWN_ATTRIBUTE, NAME_CUT, FRAME_PAST_LAST, SECTIONS_PAST_LAST,
  LAST_SECTION, SCENERY_FINDING_KINDS
};
inline constexpr const char *SCENERY_FINDING_CODES[SCENERY_FINDING_KINDS] = {
    "duplicate-character", "no-character",      "empty-character",   "fixed-graphic-character",
    "no-start-section",    "outside-sheet",     "palette-outside-sheet", "transparent-tile",
    "top-left-graphic",
    "size-paints-nothing", "size-capped",       "unknown-type",      "unknown-attribute",
    "name-cut",            "frame-past-last",   "sections-past-last", "last-section",
};

struct SceneryFinding {
  Finding finding;
  int entry;                    // the catalogue entry it is about; -1 for the file as a whole
};

struct SceneryReport {
  std::string path;             // the file as the findings name it
  std::vector<int> sectionLines;  // by entry, the line of its section header; 0 for none
  std::vector<SceneryFinding> findings;  // by position
};

// Fills `tileCatalogue` from the folder's "Scenery.txt" with the editor's parser (its
// messages taken for the findings, not printed) and judges the result against
// `sheet`, the decoded "gfx.png". Returns false with the reason in `error` when the file
// does not open or cannot be read to its end; the catalogue must be empty before the call.
bool check_scenery(const std::string &folder, const SheetImage &sheet, SceneryReport &report,
                   std::string &error);

#endif
