// The menu bar's one table: every command the editor offers, with its key. The bar
// reads it in place, so it is never copied or changed.
#include "app/app.h"

namespace {

// Every label of the bar is drawn alike: the normal label type, Helvetica 14, black.
constexpr Fl_Menu_Item item(const char *text, int shortcut, Fl_Callback *command,
                            int flags = 0) {
  return {text, shortcut, command, 0, flags, FL_NORMAL_LABEL, FL_HELVETICA, 14, 0};
}
constexpr Fl_Menu_Item submenu(const char *text) { return item(text, 0, 0, FL_SUBMENU); }
// Ends a submenu's items, and after the last submenu the table.
constexpr Fl_Menu_Item END = {0, 0, 0, 0, 0, 0, 0, 0, 0};

}  // namespace

const Fl_Menu_Item mainMenu[] = {
    // File: levels made, read and written, and the way out
    submenu("&File"),
        item("&New",         FL_CTRL + 'n', new_map_command),
        item("&Open...",     FL_CTRL + 'o', open_command, FL_MENU_DIVIDER),
        item("&Save",        FL_CTRL + 's', save_command),
        item("Save &As...",  FL_CTRL + 'a', save_as_command, FL_MENU_DIVIDER),
        item("Quit",         FL_CTRL + 'q', quit_command),
        END,
    // Edit: the history of paints
    submenu("&Edit"),
        item("Undo",         FL_CTRL + 'z', undo_command),
        item("Redo",         FL_CTRL + 'y', redo_command),
        END,
    // Help: the two windows of text
    submenu("&Help"),
        item("&Quick Start", FL_F + 1,      quick_start_command),
        item("&About",       FL_F + 12,     about_command),
        END,
    END,
};
