// How a dialog shows a path: its file name, then its folder on a line of its own, each
// shortened in the middle with "..." to fit the dialog, so that no path, however long,
// pushes a dialog and its buttons off the screen. Plain C++: the width of a text is the
// caller's measure, so that tests need no toolkit.
#ifndef TARNBY_PATH_TEXT_H
#define TARNBY_PATH_TEXT_H

#include <functional>
#include <string>

// UTF-8 bytes that continue a character (10xxxxxx) rather than begin one: where no text a
// dialog shows may be cut.
inline bool continues_character(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The width of a text as it would be drawn; any unit, as long as the room is in it too.
using TextWidth = std::function<double(const std::string &text)>;

// `text` whole when it fits in `room`; else as many of its first and last characters as
// fit with "..." between them, the end given the odd one (a file's extension and a
// folder's last part say the most), "..." alone when nothing more fits. Characters are
// UTF-8 and never cut apart.
std::string shorten_in_middle(const std::string &text, double room, const TextWidth &width);

// A path split for showing: the file name, and the folder it is in. A relative path
// counts from `workingFolder`; the folder of "/name" is "/".
struct PathParts {
  std::string name;
  std::string folder;
};
PathParts split_path(const std::string &path, const std::string &workingFolder);

// split_path's parts, each shortened to its room: the name to `nameRoom`, the folder to
// `folderRoom`.
PathParts fit_path(const std::string &path, const std::string &workingFolder, double nameRoom,
                   double folderRoom, const TextWidth &width);

#endif
