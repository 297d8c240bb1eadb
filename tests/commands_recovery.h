// The recovery tests' view of a folder that outlives the editors started in it (a
// TestFolder): the recovery files there.
#ifndef TARNBY_TESTS_COMMANDS_RECOVERY_H
#define TARNBY_TESTS_COMMANDS_RECOVERY_H

#include <string>
#include <vector>

#include "level/recovery_file.h"
#include "tests/commands_flow.h"

// The names of the recovery files in `folder`, in name order.
inline std::vector<std::string> recovery_files(const std::string &folder) {
  std::vector<std::string> names;
  for (const std::string &name : folder_names(folder))
    if (name.rfind(RECOVERY_FILE_PREFIX, 0) == 0) names.push_back(name);
  return names;
}

#endif
