// The one list of those told of a change of the map: the views redraw what changed and
// the recovery file journals it, so that whatever changes cells, or the whole map, says
// so in one call and needs to know none of them.
#include "level/level.h"

#include <algorithm>
#include <utility>

namespace {
struct Listed {
  int id;
  MapListener listener;
};
}  // namespace

static std::vector<Listed> listeners;
static int lastId;

int listen_to_map(MapListener listener) {
  listeners.push_back({++lastId, std::move(listener)});
  return lastId;
}

void stop_listening_to_map(int id) {
  listeners.erase(std::remove_if(listeners.begin(), listeners.end(),
                                 [id](const Listed &l) { return l.id == id; }),
                  listeners.end());
}

void tell_cells_changed(const CellArea &cells) {
  if (cells.width <= 0 || cells.height <= 0) return;
  for (const Listed &l : listeners)
    if (l.listener.cellsChanged) l.listener.cellsChanged(cells);
}

void tell_map_replaced() {
  for (const Listed &l : listeners)
    if (l.listener.mapReplaced) l.listener.mapReplaced();
}
