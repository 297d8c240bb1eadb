// The findings of `tarnby-level scenery`: what in "Scenery.txt" the editor will do other
// than a designer may expect, told by line and column. The file is read once, by the
// editor's own parser, which tells the checker about every line as it takes it.
#ifndef TARNBY_LEVEL_TOOL_SCENERY_CHECK_H
#define TARNBY_LEVEL_TOOL_SCENERY_CHECK_H

#include <string>
#include <vector>

#include "tools/level_tool/finding.h"
#include "views/compose.h"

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
// console lines kept for the findings, not printed) and judges the result against
// `sheet`, the decoded "gfx.png". Returns false with the reason in `error` when the file
// does not open; the catalogue must be empty before the call.
bool check_scenery(const std::string &folder, const SheetImage &sheet, SceneryReport &report,
                   std::string &error);

#endif
