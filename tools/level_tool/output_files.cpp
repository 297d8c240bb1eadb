// The level tool's pictures and pages, written by the shared writers (files/) with the
// tool's form of a failure: "cannot write 'PATH': REASON".
#include "tools/level_tool/output_files.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>

#include "files/png_write.h"
#include "files/regular_file.h"
#include "files/replace_file.h"

namespace {

std::string cannot_write(const std::string &path, const std::string &reason) {
  return "cannot write '" + path + "': " + reason;
}

// Whether `a` and `b` name one file, through links of either kind; a name that
// does not exist yet names no file that is read.
bool same_file(const std::string &a, const std::string &b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Whether the file at `path` may be replaced by a file of `kind`: it is one already, is
// empty, or is no regular file that opens (then the writer itself decides). A level or
// "Scenery.txt" named as the output by mistake (arguments swapped) is none of these.
bool replaceable(const std::string &path, OutputKind kind) {
  FILE *in = open_regular_file(path.c_str());
  if (!in) return true;
  char head[16];
  const size_t got = fread(head, 1, sizeof head, in);
  fclose(in);
  const std::string start(head, got);
  if (got == 0) return true;
  if (kind == PNG_OUTPUT) return start.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
  std::string lower;
  for (char c : start) lower += static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return lower.compare(0, 14, "<!doctype html") == 0 || lower.compare(0, 5, "<html") == 0;
}

}  // namespace

std::string outputs_refused(const char *command, OutputKind kind,
                            const std::vector<std::string> &inputs,
                            const std::vector<std::string> &outputs) {
  for (size_t i = 0; i < outputs.size(); i++) {
    const std::string refused = "will not write '" + outputs[i] + "': ";
    for (const std::string &input : inputs)
      if (same_file(outputs[i], input))
        return refused + "it is the input '" + input + "' (nothing written)";
    for (size_t j = 0; j < i; j++)
      if (outputs[i] == outputs[j] || same_file(outputs[i], outputs[j]))
        return refused + "it is the output '" + outputs[j] + "' too (nothing written)";
    if (!replaceable(outputs[i], kind))
      return refused + "it holds no " + (kind == PNG_OUTPUT ? "PNG picture" : "HTML page") +
             ", the only kind of file " + command + " writes over (nothing written)";
  }
  return "";
}

bool write_picture(const std::string &path, const unsigned char *rgb, int width, int height,
                   std::string &error) {
  std::string reason;
  if (write_png_file(path.c_str(), rgb, width, height, 3, reason)) return true;
  error = cannot_write(path, reason);
  return false;
}

bool write_page(const std::string &path, const std::string &html, std::string &error) {
  if (replace_file(path.c_str(), [&](int fd) { return write_all(fd, html.data(), html.size()); }))
    return true;
  error = cannot_write(path, save_error_text(errno));
  return false;
}

bool png_bytes(const unsigned char *rgb, int width, int height, std::string &png) {
  std::string reason;           // the catalogue command names the failure itself
  return encode_png(rgb, width, height, 3, png, reason);
}
