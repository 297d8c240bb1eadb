// Shortening a path for a dialog; see app/path_text.h. No toolkit here.
#include "app/path_text.h"

#include <vector>

namespace {

const char ELLIPSIS[] = "...";

// The byte offset where each character of `text` starts, and its length at the end.
std::vector<size_t> character_starts(const std::string &text) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size(); i++)
    if (i == 0 || !continues_character(text[i])) starts.push_back(i);
  starts.push_back(text.size());
  return starts;
}

// The first `kept` / 2 characters and the last (kept + 1) / 2 of the text whose
// characters start at `starts`, with "..." between them.
std::string middle_cut(const std::string &text, const std::vector<size_t> &starts, size_t kept) {
  const size_t count = starts.size() - 1;
  const size_t head = kept / 2, tail = kept - head;
  return text.substr(0, starts[head]) + ELLIPSIS + text.substr(starts[count - tail]);
}

}  // namespace

std::string shorten_in_middle(const std::string &text, double room, const TextWidth &width) {
  if (width(text) <= room) return text;
  const std::vector<size_t> starts = character_starts(text);
  // The most characters kept whose cut fits: a wider text never keeps more.
  size_t fits = 0, tooMany = starts.size() - 1;
  while (tooMany - fits > 1) {
    size_t kept = (fits + tooMany) / 2;
    if (width(middle_cut(text, starts, kept)) <= room)
      fits = kept;
    else
      tooMany = kept;
  }
  return middle_cut(text, starts, fits);
}

PathParts split_path(const std::string &path, const std::string &workingFolder) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {path, workingFolder};
  const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  return {path.substr(slash + 1), path[0] == '/' ? folder : workingFolder + "/" + folder};
}

PathParts fit_path(const std::string &path, const std::string &workingFolder, double nameRoom,
                   double folderRoom, const TextWidth &width) {
  PathParts parts = split_path(path, workingFolder);
  return {shorten_in_middle(parts.name, nameRoom, width),
          shorten_in_middle(parts.folder, folderRoom, width)};
}
