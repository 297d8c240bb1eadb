// `tarnby-level check` (CHECK_COMMAND in command.h): what in a level file the editor will
// read other than it stands, told by line and column, from the file's raw bytes and the
// cells that the editor's own reader made of them.
#ifndef TARNBY_LEVEL_TOOL_CHECK_COMMAND_H
#define TARNBY_LEVEL_TOOL_CHECK_COMMAND_H

#include <cstdio>
#include <functional>

#include "level/level.h"
#include "tools/level_tool/command.h"
#include "tools/level_tool/finding.h"

// The kinds of check's findings, each a row of LEVEL_FINDINGS.
enum LevelFindingKind {
  UNCLAIMED_CHARACTER, UNCLAIMED_FIXED_GRAPHIC, ZERO_BYTE, CARRIAGE_RETURN_CELL,
  CARRIAGE_RETURN_IGNORED, CARRIAGE_RETURN_LINE_END, PAST_LAST_COLUMN, PAST_LAST_LINE,
  INCOMPLETE_TILE, NO_START_POINT, ANOTHER_START_POINT, LEVEL_FINDING_KINDS
};
extern const FindingRow LEVEL_FINDINGS[LEVEL_FINDING_KINDS];

// Tells `report` the findings for the level file open at the start of `in`, given
// `cells`, the 30 x 17 map that load_level made of that file, and the catalogue in
// `tileCatalogue`, in the order of their positions, each as soon as it is known. The
// file is read as a stream (twice: its first 17 lines once more for the start point),
// so memory holds one line's findings at most, never the file. Returns false, with
// errno set, when the file cannot be read; `in` must be seekable.
bool check_level(FILE *in, const LevelMap &cells, const std::function<void(const Finding &)> &report);

#endif
