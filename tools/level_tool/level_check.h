// The findings of `tarnby-level check`: what in a level file the editor will read other
// than it stands, told by line and column, from the file's raw bytes and the cells that
// the editor's own reader made of them.
#ifndef TARNBY_LEVEL_TOOL_LEVEL_CHECK_H
#define TARNBY_LEVEL_TOOL_LEVEL_CHECK_H

#include <string>
#include <vector>

#include "level/level.h"
#include "tools/level_tool/finding.h"

// The findings for a level whose file holds `text`, given `cells`, the 30 x 17 map that
// load_level made of that file, and the catalogue in `tileCatalogue`; ordered by
// position. An empty result means the level is clean.
std::vector<Finding> check_level(const std::string &text, const LevelMap &cells);

#endif
