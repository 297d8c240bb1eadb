// The texts of the dialogs that name a file: the path fitted, in the toolkit's message
// font, to a dialog no wider than the main window or the screen, whichever is smaller,
// so that its buttons are always on the screen.
#include <FL/Fl.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>

#include <unistd.h>

#include <algorithm>
#include <climits>

#include "app/app.h"
#include "app/path_text.h"

// The toolkit's question and alert are as wide as their text and this much more: the
// icon beside it and the margins around both.
const int DIALOG_FRAME_WIDTH = 90;

static double message_width(const std::string &text) {
  fl_font(fl_message_font_, fl_message_size_ > 0 ? fl_message_size_ : FL_NORMAL_SIZE);
  return fl_width(text.c_str(), static_cast<int>(text.size()));
}

double dialog_text_room() {
  int widest = Fl::w();
  if (mainWindow) widest = std::min(widest, mainWindow->w());
  return widest - DIALOG_FRAME_WIDTH;
}

std::string working_folder() {
  char folder[PATH_MAX];
  return getcwd(folder, sizeof folder) ? folder : ".";
}

std::string quoted_name(const char *path, double room) {
  PathParts parts = split_path(path, "");
  return "'" + shorten_in_middle(parts.name, room - message_width("''"), message_width) + "'";
}

std::string path_lines(const std::string &before, const char *path, const std::string &after) {
  const double room = dialog_text_room();
  PathParts parts = fit_path(path, working_folder(), room - message_width(before + "''" + after),
                             room - message_width("in "), message_width);
  return before + "'" + parts.name + "'" + after + "\nin " + parts.folder;
}
