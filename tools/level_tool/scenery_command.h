// `tarnby-level scenery` (SCENERY_COMMAND in command.h): what in "Scenery.txt" the editor
// will do other than a designer may expect, told by line and column. The file is read
// once, by the editor's own parser, which tells the checker about every line as it
// takes it. The catalogue command shows the same findings beside their tiles.
#ifndef TARNBY_LEVEL_TOOL_SCENERY_COMMAND_H
#define TARNBY_LEVEL_TOOL_SCENERY_COMMAND_H

#include <memory>
#include <string>
#include <vector>

#include "tools/level_tool/command.h"
#include "tools/level_tool/finding.h"
#include "views/compose.h"
#include "views/sheet_decode.h"

// The kinds of scenery's findings, each a row of SCENERY_FINDINGS.
enum SceneryFindingKind {
  DUPLICATE_CHARACTER, NO_CHARACTER, EMPTY_CHARACTER, FIXED_GRAPHIC_CHARACTER, NO_START_SECTION,
  OUTSIDE_SHEET, PALETTE_OUTSIDE_SHEET, TRANSPARENT_TILE, TOP_LEFT_GRAPHIC, SIZE_PAINTS_NOTHING,
  SIZE_CAPPED, UNKNOWN_TYPE, UNKNOWN_ATTRIBUTE, NAME_CUT, FRAME_PAST_LAST, SECTIONS_PAST_LAST,
  LAST_SECTION, SCENERY_FINDING_KINDS
};
extern const FindingRow SCENERY_FINDINGS[SCENERY_FINDING_KINDS];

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

// The assets folder's "Scenery.txt" checked against its "gfx.png".
struct CheckedScenery {
  std::unique_ptr<DecodedSheet> sheet;  // "gfx.png" decoded
  SceneryReport report;
};

// Reads the assets folder of `args` into `scenery`; false after saying why either file
// could not be read.
bool read_scenery(const Arguments &args, CheckedScenery &scenery);

#endif
