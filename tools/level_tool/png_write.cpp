// The level tool's pictures and pages, written by the shared writers (files/) with the
// tool's form of a failure: "cannot write 'PATH': REASON".
#include "tools/level_tool/png_write.h"

#include "files/png_write.h"
#include "files/replace_file.h"

static std::string cannot_write(const std::string &path, const std::string &reason) {
  return "cannot write '" + path + "': " + reason;
}

bool write_png(const std::string &path, const unsigned char *rgb, int width, int height,
               std::string &error) {
  std::string reason;
  if (write_png_file(path.c_str(), rgb, width, height, 3, reason)) return true;
  error = cannot_write(path, reason);
  return false;
}

bool write_file_whole(const std::string &path, const std::string &bytes, std::string &error) {
  if (replace_file(path.c_str(),
                   [&](int fd) { return write_all(fd, bytes.data(), bytes.size()); }))
    return true;
  error = cannot_write(path, save_error_text(errno));
  return false;
}

bool png_bytes(const unsigned char *rgb, int width, int height, std::string &png) {
  std::string reason;           // the catalogue command names the failure itself
  return encode_png(rgb, width, height, 3, png, reason);
}
