// The recovery list's rows and the decisions its presses make, without the toolkit.
#include "app/recovery_list.h"

RecoveryRow recovery_row(const RecoveryHeader &header, time_t kept,
                         const std::string &workingFolder, double nameRoom, double folderRoom,
                         const TextWidth &width) {
  RecoveryRow row;
  if (header.texts.path.empty()) {
    row.level = "new level";
  } else {
    // The quotes are added after the fitting, so their width comes off the name's room first;
    // otherwise the quoted name could overrun its column.
    const PathParts parts = fit_path(header.texts.path, workingFolder, nameRoom - width("''"),
                                     folderRoom, width);
    row.level = "'" + parts.name + "'";
    row.folder = parts.folder;
  }
  row.size = std::to_string(header.width) + " x " + std::to_string(header.height);
  char when[64];
  strftime(when, sizeof when, "%Y-%m-%d %H:%M", localtime(&kept));
  row.kept = when;
  return row;
}

RecoveryList start_recovery_list(size_t files) {
  RecoveryList list;
  for (size_t i = 0; i < files; i++) list.listed.push_back(i);
  list.done = files == 0;
  return list;
}

void press_in_recovery_list(RecoveryList &list, RecoveryListPress press, size_t row) {
  // An empty `listed` always comes with `done` set, at the start or after the last discard, so the
  // indexing below has a row to find.
  if (list.done) return;
  switch (press) {
    case RecoveryListPress::SELECT:
      if (row < list.listed.size()) list.selected = row;
      break;
    case RecoveryListPress::RECOVER:
      // `selected` is a place in `listed`, not a file's number: with file 0 of three discarded,
      // `listed` is {1, 2} and place 0 recovers file 1.
      list.recovered = static_cast<long>(list.listed[list.selected]);
      list.done = true;
      break;
    case RecoveryListPress::DISCARD:
      list.discarded.push_back(list.listed[list.selected]);
      list.listed.erase(list.listed.begin() + static_cast<long>(list.selected));
      // The erase moves the next row into the selected place, so only a discard at the end needs a
      // step back: place 2 of three becomes 1. The zero check keeps the unsigned place from
      // wrapping.
      if (list.selected == list.listed.size() && list.selected > 0) list.selected--;
      list.done = list.listed.empty();
      break;
    case RecoveryListPress::LATER:
      list.done = true;
      break;
  }
}
