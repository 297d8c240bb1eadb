// Fuzz target: the recovery reader on arbitrary bytes. A file it takes must give a map
// whose grids match its size, with entries the grids may hold and texts that fit the
// editor's buffers; that map, written again as a snapshot, must read back the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "level/recovery_file.h"

// Small, so that a file claiming a huge map is refused rather than allocated.
static const size_t MAX_CELLS = 1 << 16;

static bool same_level(const RecoveredLevel &a, const RecoveredLevel &b) {
  return a.width == b.width && a.height == b.height && a.viewRow == b.viewRow &&
         a.viewColumn == b.viewColumn && a.graphics == b.graphics && a.entries == b.entries &&
         a.texts.path == b.texts.path && a.texts.comments == b.texts.comments &&
         same_level_file(a.texts.file, b.texts.file) && a.texts.file.rows == b.texts.file.rows &&
         a.texts.file.columns == b.texts.file.columns;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  RecoveredLevel level;
  std::string why;
  if (!read_recovery(data, size, MAX_CELLS, &level, &why)) {
    if (why.empty()) abort();
    return 0;
  }
  const size_t cells = static_cast<size_t>(level.width) * level.height;
  if (cells > MAX_CELLS || level.graphics.size() != cells || level.entries.size() != cells ||
      level.bytesIgnored > size)
    abort();
  for (int32_t entry : level.entries)
    if (entry < SKY_ENTRY || entry >= MAX_TILE_DEFS) abort();
  if (level.texts.path.size() > RECOVERY_PATH_MAX ||
      level.texts.comments.size() > RECOVERY_COMMENTS_MAX)
    abort();
  if (!create_level(level.width, level.height)) abort();
  for (size_t i = 0; i < cells; i++) {
    levelMap.graphicGrid[i] = level.graphics[i];
    levelMap.entryGrid[i] = level.entries[i];
  }
  levelMap.viewRow = level.viewRow;
  levelMap.viewColumn = level.viewColumn;
  std::string again;
  append_recovery_snapshot(level.texts, &again);
  RecoveredLevel reread;
  if (!read_recovery(reinterpret_cast<const uint8_t *>(again.data()), again.size(), MAX_CELLS,
                     &reread, &why) ||
      reread.bytesIgnored != 0)
    abort();
  level.bytesIgnored = 0;
  if (!same_level(level, reread)) abort();
  return 0;
}
