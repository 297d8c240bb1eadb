// Loading for the level tool: each step is the editor's own code, its console lines
// not printed, and each failure turned into one sentence naming the file.
#include "tools/level_tool/assets.h"

#include <cerrno>
#include <cstring>

#include "catalogue/catalogue.h"
#include "files/regular_file.h"
#include "level/level.h"
#include "views/sheet_decode.h"

std::string asset_path(const std::string &folder, const char *name) {
  if (folder == ".") return name;
  return folder + (folder.back() == '/' ? "" : "/") + name;
}

std::string cannot_read(const std::string &path, int cause) {
  return "cannot read '" + path + "': " + strerror(cause);
}

bool parse_catalogue_file(const std::string &path, const SceneryObserver *observer,
                          std::string &error) {
  FILE *in = open_regular_file(path.c_str());
  if (!in) {
    error = cannot_read(path, errno);
    return false;
  }
  errno = 0;
  parse_scenery(in, observer);
  // The parser stops at a failed read, or at a line too long for memory, as at the
  // file's end; findings of half a file would be wrong.
  const bool failed = ferror(in) || !feof(in);
  const int cause = errno ? errno : EIO;
  fclose(in);
  if (failed) error = cannot_read(path, cause);
  return !failed;
}

bool load_catalogue(const std::string &folder, std::string &error) {
  return parse_catalogue_file(asset_path(folder, "Scenery.txt"), nullptr, error);
}

bool load_sheet(const std::string &folder, std::unique_ptr<DecodedSheet> &sheet,
                std::string &error) {
  std::string path = asset_path(folder, "gfx.png");
  FILE *probe = open_regular_file(path.c_str());
  if (!probe) {
    error = cannot_read(path, errno);
    return false;
  }
  fclose(probe);
  sheet = decode_sheet(path.c_str());
  if (sheet_view(sheet.get()).pixels) return true;
  error = "cannot read '" + path + "': not a PNG picture the editor can use";
  return false;
}

bool read_level(const std::string &path, std::string &error) {
  // The tool's standard output carries findings only.
  levelConsole = [](const char *) {};
  if (load_level(path.c_str())) return true;
  error = cannot_read(path, errno);
  return false;
}
