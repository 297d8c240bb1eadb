// Fuzz target: the recovery reader on arbitrary bytes. A file whose header it takes
// must build a map whose entries the grids may hold, with texts that fit the editor's
// buffers; that map, written again as a snapshot, must read back the same.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "level/recovery_file.h"

// Small, so that a file claiming a huge map is refused rather than allocated.
static const size_t MAX_CELLS = 1 << 16;

struct Built {
  RecoveryHeader header;
  std::vector<int> graphics, entries;
};

// The header of the bytes and the map they build; false when the header is refused.
static bool build(const uint8_t *data, size_t size, Built *built) {
  std::string why;
  if (!read_recovery_header(data, size, MAX_CELLS, &built->header, &why)) {
    if (why.empty()) abort();
    return false;
  }
  const RecoveryHeader &h = built->header;
  LevelMap map = {};
  if (h.wholeBytes > size || h.bytesIgnored > size ||
      static_cast<size_t>(h.width) * h.height > MAX_CELLS || !create_map(map, h.width, h.height))
    abort();
  build_recovered_cells(data, h, map, false);
  const size_t cells = static_cast<size_t>(h.width) * h.height;
  built->graphics.assign(map.graphicGrid, map.graphicGrid + cells);
  built->entries.assign(map.entryGrid, map.entryGrid + cells);
  delete[] map.graphicGrid;
  delete[] map.entryGrid;
  return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Built first;
  if (!build(data, size, &first)) return 0;
  const RecoveryHeader &h = first.header;
  for (int entry : first.entries)
    if (entry < SKY_ENTRY || entry >= MAX_TILE_DEFS) abort();
  if (h.texts.path.size() > RECOVERY_PATH_MAX || h.texts.comments.size() > RECOVERY_COMMENTS_MAX ||
      h.texts.target.size() > RECOVERY_TARGET_MAX)
    abort();
  if (!create_level(h.width, h.height)) abort();
  std::copy(first.graphics.begin(), first.graphics.end(), levelMap.graphicGrid);
  std::copy(first.entries.begin(), first.entries.end(), levelMap.entryGrid);
  levelMap.viewRow = h.viewRow;
  levelMap.viewColumn = h.viewColumn;
  std::string again;
  append_recovery_snapshot(h.texts, &again);
  Built reread;
  if (!build(reinterpret_cast<const uint8_t *>(again.data()), again.size(), &reread) ||
      reread.header.bytesIgnored != 0)
    abort();
  const RecoveryHeader &r = reread.header;
  if (r.width != h.width || r.height != h.height || r.viewRow != h.viewRow ||
      r.viewColumn != h.viewColumn || reread.graphics != first.graphics ||
      reread.entries != first.entries || r.texts.path != h.texts.path ||
      r.texts.comments != h.texts.comments || !same_level_file(r.texts.file, h.texts.file) ||
      r.texts.file.rows != h.texts.file.rows || r.texts.file.columns != h.texts.file.columns ||
      (h.charactersKept && r.texts.target != h.texts.target))
    abort();
  return 0;
}
