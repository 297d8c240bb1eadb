// The recovery file's format: a snapshot of the whole map (its size, view origin, texts
// and every cell, the cells as runs so that a large empty map costs a few bytes), then a
// journal of the changes since, one record each (the cells a paint or an undo wrote, a
// new view origin, new texts), so that a paint adds a few bytes and never the map.
// Plain bytes in and out; the editor's shell owns the file itself (app/recovery.cpp).
#ifndef TARNBY_RECOVERY_FILE_H
#define TARNBY_RECOVERY_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "level/level.h"

// What a recovery file keeps beside the map: the level's path and comments, and the
// facts of the level file as last read or written, which a Save compares.
struct RecoveryTexts {
  std::string path;
  std::string comments;
  LevelFileFacts file;
};

// The names of recovery files: this, then random letters. Hidden, as editors keep swap files.
const char RECOVERY_FILE_PREFIX[] = ".tarnby-ed-recovery-";

// The longest path and comments a recovery file may hold (the editor's buffers, less
// their terminators).
const size_t RECOVERY_PATH_MAX = 255;
const size_t RECOVERY_COMMENTS_MAX = 1023;

// Every record is checked, so that a cut or damaged file is told from a whole one.
// A record: kind, payload length, payload, then a checksum of all three (32-bit
// little-endian numbers throughout).
extern const char RECOVERY_MAGIC[];     // the file's first bytes
const size_t RECOVERY_MAGIC_SIZE = 20;

// The start of a recovery file: the magic and a snapshot of levelMap with `texts`.
void append_recovery_snapshot(const RecoveryTexts &texts, std::string *out);
// Journal records: the cells of `cells` (inside the map) as they are now; the view
// origin; `texts`.
void append_recovery_cells(const CellArea &cells, std::string *out);
void append_recovery_view(std::string *out);
void append_recovery_texts(const RecoveryTexts &texts, std::string *out);
// The bytes append_recovery_cells adds for `cells`.
size_t recovery_cells_size(const CellArea &cells);

// A level read back from a recovery file.
struct RecoveredLevel {
  int width = 0, height = 0;
  int viewRow = 0, viewColumn = 0;
  std::vector<int32_t> graphics, entries;  // width x height, row-major
  RecoveryTexts texts;
  size_t bytesIgnored = 0;      // a cut or damaged end after the snapshot, not applied
};

// Rebuilds the level from the `size` bytes at `bytes`. A file whose snapshot is whole
// gives the map as its last whole record left it: a record cut short or damaged after
// the snapshot (the last one a power cut caught) ends the journal, and its bytes and all
// after them are counted in bytesIgnored. Returns false, with a sentence for the user in
// `why`, for a file that is no recovery file, whose snapshot is cut or damaged, whose
// map would have more than `maxCells` cells, or whose records break the format's rules
// (cells outside the map, an entry no map holds, a text too long); `level` is then
// unspecified. Reads nothing outside the bytes; allocates only the map's cells.
bool read_recovery(const unsigned char *bytes, size_t size, size_t maxCells,
                   RecoveredLevel *level, std::string *why);

#endif
