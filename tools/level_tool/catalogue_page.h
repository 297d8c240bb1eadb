// The catalogue page of `tarnby-level catalogue`: one self-contained HTML file with every
// usable tile in palette order, its pictures, its character and its scenery findings, for
// a designer who writes levels by hand with the page beside the text editor.
#ifndef TARNBY_LEVEL_TOOL_CATALOGUE_PAGE_H
#define TARNBY_LEVEL_TOOL_CATALOGUE_PAGE_H

#include <string>

#include "tools/level_tool/scenery_check.h"

// The page for `tileCatalogue` as check_scenery left it with `report`, its pictures
// composed from `sheet` by the editor's own composition and inlined as PNG data, so the
// page needs no other file, no network and no script; each tile is painted into a map
// of the page's own. Returns false when a picture could not be encoded.
bool catalogue_page(const SceneryReport &report, const SheetImage &sheet, std::string &html);

#endif
