// The game folder watched while the editor runs: a designer's team changes it under the
// editor (an artist saves "gfx.png", a designer adds a tile to "Scenery.txt", a script or
// a checkout rewrites the level), and the editor shows what is on disk without a restart. The kernel tells of each name that
// changed in the working folder and in the open level's folder (files/folder_watch.h);
// the editor acts once a burst of them has settled, SETTLE_SECONDS after the last one,
// since an image editor may write a file in several steps and a checkout changes many
// files. While nothing changes, nothing runs: no timer, no read, no system call.
#include <FL/Fl.H>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/app.h"
#include "catalogue/catalogue.h"
#include "files/folder_watch.h"
#include "views/views.h"

const double SETTLE_SECONDS = 0.2;

// What changed since the editor last acted, as bits.
enum { SHEET_CHANGED = 1, CATALOGUE_CHANGED = 2, LEVEL_CHANGED = 4, EVERYTHING_CHANGED = 7 };

static int watchFd = -1;
static int gameFolder = -1;     // the working folder's number on the watch
static int levelFolder = -1;    // the open level's folder's; may be gameFolder's; -1: none
static std::string followedPath;  // levelPath when its folder was last watched
static std::string levelName;     // its last component
static int changes;             // not acted on yet
static bool acting;

// Watches the folder of levelPath in place of the one watched before. A folder that
// cannot be watched leaves outside changes of the level to Save's question, as before.
static void follow_level_path() {
  followedPath = levelPath;
  if (levelFolder >= 0 && levelFolder != gameFolder) stop_watching_folder(watchFd, levelFolder);
  levelFolder = -1;
  if (followedPath.empty()) return;
  const size_t slash = followedPath.rfind('/');
  levelName = slash == std::string::npos ? followedPath : followedPath.substr(slash + 1);
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : followedPath.substr(0, slash);
  levelFolder = watch_folder(watchFd, folder.c_str());
}

static void act_on_changes() {
  acting = true;
  const int now = changes;
  changes = 0;
  if (now & SHEET_CHANGED) {
    std::string why;
    if (!reload_sprite_sheet(&why))
      printf("gfx.png changed but cannot be used (%s); the sprite sheet in use is kept\n",
             why.c_str());
  }
  // The catalogue before the level: a checkout that changes both reads the level with
  // the tiles it was written for.
  if (now & CATALOGUE_CHANGED) reload_catalogue();
  if (now & LEVEL_CHANGED) level_changed_on_disk();
  acting = false;
}

// Run at each turn of the event loop while changes wait: they are acted on at the first
// turn with no question or chooser open and no mouse button held, so that nothing is
// read again under a dialog's feet or in the middle of a stroke.
static void act_when_free(void *) {
  if (acting || Fl::modal() || Fl::pushed()) return;
  Fl::remove_check(act_when_free);
  act_on_changes();
}

static void changes_settled(void *) {
  if (!Fl::has_check(act_when_free)) Fl::add_check(act_when_free);
}

// What a change of `name` in folder `folder` is to the editor; 0 for a name it does not
// read (another level, a text editor's swap file).
static int change_of(int folder, const char *name) {
  if (folder == ANY_FOLDER) return EVERYTHING_CHANGED;
  int change = 0;
  if (folder == gameFolder && strcmp(name, "gfx.png") == 0) change |= SHEET_CHANGED;
  if (folder == gameFolder && strcmp(name, SCENERY_FILE) == 0) change |= CATALOGUE_CHANGED;
  if (folder == levelFolder && levelName == name) change |= LEVEL_CHANGED;
  return change;
}

// The watch's descriptor is readable: each change of a name the editor reads puts the
// settling off again.
static void read_changes(int, void *) {
  bool seen = false;
  read_folder_changes(watchFd, [&seen](int folder, const char *name) {
    const int change = change_of(folder, name);
    changes |= change;
    seen = seen || change != 0;
  });
  if (!seen) return;
  Fl::remove_timeout(changes_settled);
  Fl::add_timeout(SETTLE_SECONDS, changes_settled);
}

// levelPath is compared at each turn, in memory: the watch follows Open, Save As, New
// and a recovered level alike.
static void follow_level_path_check(void *) {
  if (followedPath != levelPath) follow_level_path();
}

void start_watching() {
  watchFd = open_folder_watch();
  if (watchFd < 0) return;
  gameFolder = watch_folder(watchFd, ".");
  follow_level_path();
  Fl::add_fd(watchFd, FL_READ, read_changes);
  Fl::add_check(follow_level_path_check);
}
