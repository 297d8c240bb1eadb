// The recovery file's format: a snapshot of the whole map (its size, the fingerprint of
// the catalogue it was painted with, view origin, texts and every cell, the cells as
// runs so that a large empty map costs a few bytes), then a journal of the changes
// since, one record each (the cells a paint or an undo wrote, a new view origin, new
// texts), so that a paint adds a few bytes and never the map. Every cell keeps the
// character a save would write for it beside its graphic and entry: the character is
// the cell's meaning under any "Scenery.txt", the entry only under the one of the
// fingerprint. Plain bytes in and out; level/recovery_store.h owns the files.
#ifndef TARNBY_RECOVERY_FILE_H
#define TARNBY_RECOVERY_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "level/level.h"

// What a recovery file keeps beside the map: the level's path and comments, the facts
// of the level file as last read or written, which a Save compares, and the file a Save
// would then have written, the path's links resolved (empty when unknown).
struct RecoveryTexts {
  std::string path;
  std::string comments;
  LevelFileFacts file;
  std::string target;
};

// The names of recovery files: this, then random letters.
const char RECOVERY_FILE_PREFIX[] = ".tarnby-ed-recovery-";

// The longest path, comments and resolved target a recovery file may hold (the
// editor's buffers, less their terminators; a path's limit).
const size_t RECOVERY_PATH_MAX = 255;
const size_t RECOVERY_COMMENTS_MAX = 1023;
const size_t RECOVERY_TARGET_MAX = 4095;

// Every record is checked, so that a cut or damaged file is told from a whole one.
// A record: kind, payload length, payload, then a checksum of all three (32-bit
// little-endian numbers throughout).
extern const char RECOVERY_MAGIC[];     // the file's first bytes
// Those of the earlier version's files, which kept entries but no characters, no
// fingerprint and no resolved target; still read.
extern const char RECOVERY_MAGIC_ENTRIES_ONLY[];
const size_t RECOVERY_MAGIC_SIZE = 20;

// The start of a recovery file: the magic and a snapshot of levelMap with `texts`,
// under tileCatalogue's fingerprint.
void append_recovery_snapshot(const RecoveryTexts &texts, std::string *out);
// The same for a levelMap whose cells are all alike, as create_level makes them, without
// a pass over them: a few bytes at any size.
void append_recovery_blank_snapshot(const RecoveryTexts &texts, std::string *out);
// Journal records: the cells of `cells` (inside the map) as they are now; the view
// origin; `texts`.
void append_recovery_cells(const CellArea &cells, std::string *out);
void append_recovery_view(std::string *out);
void append_recovery_texts(const RecoveryTexts &texts, std::string *out);
// The bytes append_recovery_cells adds for `cells`.
size_t recovery_cells_size(const CellArea &cells);

// What a recovery file says of its level, read without building its map.
struct RecoveryHeader {
  int width = 0, height = 0;
  int viewRow = 0, viewColumn = 0;
  RecoveryTexts texts;
  bool charactersKept = false;  // false: the earlier version's file, entries only
  uint64_t fingerprint = 0;     // of the catalogue its cells were painted with
  size_t wholeBytes = 0;        // up to the end of its last whole record
  size_t bytesIgnored = 0;      // a cut or damaged end after the snapshot, not applied
};

// Checks every record of the `size` bytes at `bytes` and takes the level's size, view
// origin and texts as the last whole record left them, allocating nothing for its map.
// A record cut short or damaged after the snapshot (the last one a power cut caught)
// ends the journal; its bytes and all after them are counted in bytesIgnored (zero
// bytes after the last record, room made for a journal, are no record and no loss).
// Returns false, with a sentence for the user in `why`, for a file that is no recovery
// file, whose snapshot is cut or damaged, whose map would have more than `maxCells`
// cells, whose runs do not cover its map exactly, or whose records break the format's
// rules (cells outside the map, an entry no map holds, a text too long); `header` is
// then unspecified. Reads nothing outside the bytes.
bool read_recovery_header(const unsigned char *bytes, size_t size, size_t maxCells,
                          RecoveryHeader *header, std::string *why);

// Writes the cells of the bytes read_recovery_header took as `header` into `map`,
// whose grids have the header's size: the graphics and entries the view showed, or
// with `characters` each cell's character into the entry grid, as
// read_level_characters takes it (for the earlier version's files, the character of
// its entry under tileCatalogue). Cannot fail; allocates nothing.
void build_recovered_cells(const unsigned char *bytes, const RecoveryHeader &header,
                           LevelMap &map, bool characters);

#endif
