// The open level's own state, the path of its file, what was last read or written there,
// its comments, and the resets of its unsaved mark, and the few operations that change
// them: New, Open, Save and Save As, the Comments prompt, and the hand-over of a
// recovered level. Each keeps the map, its history and these in step, and tells the
// map's listeners when the whole map was replaced; the commands and the recovery of
// unsaved work only call them.
#include <algorithm>
#include <cstring>

#include "app/app.h"
#include "level/recovery_file.h"

char levelPath[LEVEL_PATH_SIZE];
LevelFileFacts levelFile;
char levelComments[LEVEL_COMMENTS_SIZE];

// A level that replaced the map starts a history of its own.
static void level_replaced() {
  clear_history();
  tell_map_replaced();
}

bool start_new_level(int width, int height) {
  if (!create_level(width, height)) return false;
  // The new map belongs to no file yet: its first Save asks for a name rather than
  // writing over the level that was open before.
  levelPath[0] = '\0';
  level_replaced();
  return true;
}

bool open_level_file(const char *path) {
  LevelFileFacts read;
  if (!load_level(path, &read)) return false;
  strcpy(levelPath, path);
  levelFile = read;
  level_replaced();
  return true;
}

void name_missing_level_file(const char *path) {
  strcpy(levelPath, path);
  levelFile = LevelFileFacts{};
}

void name_level_file(const char *path) { strcpy(levelPath, path); }

bool write_level_file() {
  LevelFileFacts written;
  if (!save_level(levelPath, &written)) return false;
  levelFile = written;
  return true;
}

void mark_level_saved() { changeCount = 0; }

void set_level_comments(const char *text, size_t length) {
  memcpy(levelComments, text, length);
  levelComments[length] = '\0';
}

bool adopt_recovered_level(const RecoveredLevel &level) {
  if (!create_level(level.width, level.height)) return false;
  std::copy(level.graphics.begin(), level.graphics.end(), levelMap.graphicGrid);
  std::copy(level.entries.begin(), level.entries.end(), levelMap.entryGrid);
  levelMap.viewRow = level.viewRow;
  levelMap.viewColumn = level.viewColumn;
  strcpy(levelPath, level.texts.path.c_str());
  strcpy(levelComments, level.texts.comments.c_str());
  levelFile = level.texts.file;
  level_replaced();
  // What it holds was never saved.
  changeCount = 1;
  return true;
}
