// The menu bar's one table: every command the editor offers, with its key. The bar
// reads it in place, so it is never copied or changed.
#include "app/app.h"

// text, shortcut, callback, user data, flags, label type, font, size, colour
const Fl_Menu_Item mainMenu[] = {
    {"&File", 0, 0, 0, FL_SUBMENU, FL_NORMAL_LABEL, FL_HELVETICA, 14, 0},
    {"&New", FL_CTRL + 'n', new_map_command, 0, 0, FL_NORMAL_LABEL, FL_HELVETICA, 14, 0},
    {"&Open...", FL_CTRL + 'o', open_command, 0, FL_MENU_DIVIDER, FL_NORMAL_LABEL,
     FL_HELVETICA, 14, 0},
    {"&Save", FL_CTRL + 's', save_command, 0, 0, FL_NORMAL_LABEL, FL_HELVETICA, 14, 0},
    {"Save &As...", FL_CTRL + 'a', save_as_command, 0, FL_MENU_DIVIDER, FL_NORMAL_LABEL,
     FL_HELVETICA, 14, 0},
    {"Quit", FL_CTRL + 'q', quit_command, 0, 0, FL_NORMAL_LABEL, FL_HELVETICA, 14, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"&Edit", 0, 0, 0, FL_SUBMENU, FL_NORMAL_LABEL, FL_HELVETICA, 14, 0},
    {"Undo", FL_CTRL + 'z', undo_command, 0, 0, FL_NORMAL_LABEL, FL_HELVETICA, 14, 0},
    {"Redo", FL_CTRL + 'y', redo_command, 0, 0, FL_NORMAL_LABEL, FL_HELVETICA, 14, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"&Help", 0, 0, 0, FL_SUBMENU, FL_NORMAL_LABEL, FL_HELVETICA, 14, 0},
    {"&Quick Start", FL_F + 1, quick_start_command, 0, 0, FL_NORMAL_LABEL, FL_HELVETICA, 14,
     0},
    {"&About", FL_F + 12, about_command, 0, 0, FL_NORMAL_LABEL, FL_HELVETICA, 14, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0},
};
