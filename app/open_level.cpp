// The open level's own state, the path of its file, what was last read or written there,
// its comments, and the resets of its unsaved mark, and the few operations that change
// them: New, Open, Save and Save As, the Comments prompt, and the hand-over of a
// recovered level. Each keeps the map, its history and these in step, and tells the
// map's listeners when the whole map was replaced; the commands and the recovery of
// unsaved work only call them.
#include <cstring>
#include <string>

#include "app/app.h"
#include "level/recovery_file.h"

char levelPath[LEVEL_PATH_SIZE];
LevelFileFacts levelFile;
char levelComments[LEVEL_COMMENTS_SIZE];

// A recovered level not written since, and the file its recovery file recorded that a
// Save would write (empty when it recorded none).
static bool recoveredUnwritten;
static std::string recoveredTarget;

// A level that replaced the map starts a history of its own.
static void level_replaced() {
  recoveredUnwritten = false;
  clear_history();
  tell_map_replaced();
}

bool start_new_level(int width, int height) {
  if (!create_level(width, height)) return false;
  // The new map belongs to no file yet: its first Save asks for a name rather than
  // writing over the level that was open before.
  levelPath[0] = '\0';
  level_replaced();
  note_blank_map();
  return true;
}

bool open_level_file(const char *path, bool keepViewOrigin) {
  const int viewRow = levelMap.viewRow, viewColumn = levelMap.viewColumn;
  LevelFileFacts read;
  if (!load_level(path, &read)) return false;
  if (keepViewOrigin) {
    levelMap.viewRow = std::min(viewRow, std::max(0, levelMap.height - SCREEN_ROWS));
    levelMap.viewColumn = std::min(viewColumn, std::max(0, levelMap.width - SCREEN_COLUMNS));
  }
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
  recoveredUnwritten = false;
  return true;
}

void mark_level_saved() { changeCount = 0; }

void set_level_comments(const char *text, size_t length) {
  memcpy(levelComments, text, length);
  levelComments[length] = '\0';
}

void adopt_recovered_level(LevelMap &map, const RecoveryTexts &texts) {
  take_level_map(map);
  strcpy(levelPath, texts.path.c_str());
  strcpy(levelComments, texts.comments.c_str());
  levelFile = texts.file;
  level_replaced();
  recoveredUnwritten = true;
  recoveredTarget = texts.target;
  // What it holds was never saved.
  changeCount = 1;
}

const std::string *recovered_level_target() {
  return recoveredUnwritten ? &recoveredTarget : nullptr;
}
