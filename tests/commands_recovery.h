// Steps of the recovery tests: the editor started in a folder that outlives it, and the
// recovery files in that folder.
#ifndef TARNBY_TESTS_COMMANDS_RECOVERY_H
#define TARNBY_TESTS_COMMANDS_RECOVERY_H

#include <string>
#include <vector>

#include "level/recovery_file.h"
#include "tests/commands_flow.h"

// start_flow_editor in `folder`, which the run then leaves behind when it ends.
inline bool start_in(EditorRun &run, const std::string &folder) {
  bool started = start_flow_editor(run, folder);
  run.folder.clear();
  return started;
}

// The names of the recovery files in `folder`, in name order.
inline std::vector<std::string> recovery_files(const std::string &folder) {
  std::vector<std::string> names;
  for (const std::string &name : folder_names(folder))
    if (name.rfind(RECOVERY_FILE_PREFIX, 0) == 0) names.push_back(name);
  return names;
}

#endif
