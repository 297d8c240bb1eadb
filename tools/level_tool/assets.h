// The game's two asset files as the level tool loads them: "Scenery.txt" through the
// editor's own catalogue parser and "gfx.png" through the editor's own sheet decode,
// from one folder, so that renders and checks see the tiles the editor sees.
#ifndef TARNBY_LEVEL_TOOL_ASSETS_H
#define TARNBY_LEVEL_TOOL_ASSETS_H

#include <memory>
#include <string>

#include "catalogue/catalogue.h"
#include "views/sheet_decode.h"

// The path of `name` inside `folder`; "." adds nothing, so messages name what was typed.
std::string asset_path(const std::string &folder, const char *name);

// The sentence for a file that cannot be read: "cannot read 'PATH': REASON".
std::string cannot_read(const std::string &path, int cause);

// Fills `tileCatalogue` from the "Scenery.txt" at `path` with the editor's parser, which
// tells `observer` (may be null) of each line and message and prints nothing. Returns
// false with the reason in `error` when the file does not open or cannot be read whole.
bool parse_catalogue_file(const std::string &path, const SceneryObserver *observer,
                          std::string &error);

// parse_catalogue_file of the folder's "Scenery.txt", with no observer.
bool load_catalogue(const std::string &folder, std::string &error);

// Decodes the folder's "gfx.png" into `sheet`, as the editor decodes its sheet.
// Returns false with the reason when the file does not open or gives no usable picture.
bool load_sheet(const std::string &folder, std::unique_ptr<DecodedSheet> &sheet,
                std::string &error);

// Reads the cells of the level file `path` into `levelMap` with the editor's reader,
// whose console lines are discarded. Returns false with the reason when the file cannot
// be read.
bool read_level(const std::string &path, std::string &error);

#endif
