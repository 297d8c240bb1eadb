// The recovery tests' view of a folder that outlives the editors started in it (a
// TestFolder): the recovery files the store keeps for it, under the tests' state folder.
#ifndef TARNBY_TESTS_COMMANDS_RECOVERY_H
#define TARNBY_TESTS_COMMANDS_RECOVERY_H

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "level/recovery_store.h"
#include "tests/commands_flow.h"

// The store's folder for the working folder `folder`, under `state` (the state folder:
// by default, the one the tests' environment names).
inline std::string store_folder(const std::string &folder,
                                const std::string &state = recovery_state_folder()) {
  char real[PATH_MAX];
  if (!realpath(folder.c_str(), real)) return "";
  return state + "/tarnby-ed/recovery/" + recovery_folder_name(real);
}

// The store's folder for `folder`, made as the editor makes it, each step its user's
// alone (a step that others may read is no place the editor keeps a level): a test
// that plants a file there may be the first to make the state folder. "" on failure.
inline std::string make_store_folder(const std::string &folder) {
  const std::string state = recovery_state_folder(), store = store_folder(folder);
  if (store.empty()) return "";
  for (const std::string &step : {state, state + "/tarnby-ed", state + "/tarnby-ed/recovery", store})
    if (mkdir(step.c_str(), 0700) != 0 && errno != EEXIST) return "";
  return store;
}

// The names of the recovery files kept for `folder`, in name order.
inline std::vector<std::string> recovery_files(const std::string &folder,
                                               const std::string &state = recovery_state_folder()) {
  std::vector<std::string> names;
  for (const std::string &name : folder_names(store_folder(folder, state)))
    if (name.rfind(RECOVERY_FILE_PREFIX, 0) == 0) names.push_back(name);
  return names;
}

// A path as the editor's dialogs name one short enough to show whole: `before`, its file
// name in quotes and `after`, then "in " and its folder on a line of its own.
inline std::string path_shown(const std::string &before, const std::string &path,
                              const std::string &after) {
  const size_t slash = path.rfind('/');
  return before + "'" + path.substr(slash + 1) + "'" + after + "\nin " + path.substr(0, slash);
}

// The question a start asks about the recovery file `name` kept for `folder`: the level
// at the path `level` ("" for a level without a name), which a Save writes to `target`.
inline ShownDialog recovery_question(const std::string &folder, const std::string &name,
                                     const std::string &level, const std::string &target) {
  const std::string keptIn = store_folder(folder);
  struct stat st = {};
  stat((keptIn + "/" + name).c_str(), &st);
  char when[64];
  strftime(when, sizeof when, "%Y-%m-%d %H:%M", localtime(&st.st_mtime));
  const char before[] = "An editor that ended left unsaved work here: ";
  return question_showing(
      (level.empty() ? before + std::string("a level without a name,")
                     : path_shown(before, level, ",")) +
          "\n30 x 17 cells, last changed " + when + "." +
          (target.empty() ? "" : "\n" + path_shown("A Save writes it to ", target, "")) + "\n" +
          path_shown("It is kept as ", keptIn + "/" + name, ".") +
          "\nRecover it? Later keeps it for the next start.",
      "Later", "Recover", "Discard");
}

#endif
