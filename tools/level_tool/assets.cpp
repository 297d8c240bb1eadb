// Loading for the level tool: each step is the editor's own code, run with standard
// output silenced, and each failure turned into one sentence naming the file.
#include "tools/level_tool/assets.h"

#include <cerrno>
#include <cstring>

#include "catalogue/catalogue.h"
#include "catalogue/regular_file.h"
#include "level/level.h"
#include "tools/level_tool/silenced.h"
#include "views/sheet_decode.h"

std::string asset_path(const std::string &folder, const char *name) {
  if (folder == ".") return name;
  return folder + (folder.back() == '/' ? "" : "/") + name;
}

std::string cannot_read(const std::string &path, int cause) {
  return "cannot read '" + path + "': " + strerror(cause);
}

bool load_catalogue(const std::string &folder, std::string &error) {
  std::string path = asset_path(folder, "Scenery.txt");
  FILE *in = open_regular_file(path.c_str());
  if (!in) {
    error = cannot_read(path, errno);
    return false;
  }
  silenced(1, [in] { parse_scenery(in); });
  fclose(in);
  return true;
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
  // The reason is said once below, in place of the decoder's own lines.
  silenced(2, [&] { sheet = decode_sheet(path.c_str()); });
  if (sheet_view(sheet.get()).pixels) return true;
  error = "cannot read '" + path + "': not a PNG picture the editor can use";
  return false;
}

bool read_level(const std::string &path, std::string &error) {
  int cause = 0;
  bool read = silenced(1, [&] {
    bool opened = load_level(path.c_str());
    cause = errno;
    return opened;
  });
  if (!read) error = cannot_read(path, cause);
  return read;
}
