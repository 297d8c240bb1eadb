// The window that lists the recovery files of a start, for the user to recover one of
// them, discard chosen ones and keep the rest (app/recovery_list.h decides what each
// press does). Laid out as the toolkit lays out its questions: the text at the top, the
// answers at the bottom right, from the right "Later" (Escape), "Recover" (Enter) and
// "Discard" (Delete, which discards the selected row and leaves the rest listed).
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Return_Button.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <memory>

#include "app/app.h"
#include "app/recovery_list.h"

const int MOST_ROWS_SHOWN = 8;  // more scroll
// The columns of a row, and what the browser keeps of each for its margins.
const int LEVEL_COLUMN = 220, SIZE_COLUMN = 80, KEPT_COLUMN = 150, COLUMN_MARGINS = 6;

// The window's widgets and the list they show, for the buttons' callbacks.
struct ListWindow {
  Fl_Double_Window *window;
  Fl_Hold_Browser *rows;
  RecoveryList list;
};

// A label shows '@' as itself only doubled: alone it starts a symbol's name.
static std::string as_label(const std::string &text) {
  std::string label;
  for (char c : text) label += c == '@' ? "@@" : std::string(1, c);
  return label;
}

static void press(ListWindow *shown, RecoveryListPress what) {
  if (what != RecoveryListPress::LATER) {
    if (shown->rows->value() == 0) return;  // no row selected: nothing to act on
    press_in_recovery_list(shown->list, RecoveryListPress::SELECT, shown->rows->value() - 1);
  }
  press_in_recovery_list(shown->list, what);
  if (what == RecoveryListPress::DISCARD) {
    shown->rows->remove(shown->rows->value());
    if (!shown->list.listed.empty()) shown->rows->select(shown->list.selected + 1);
  }
  if (shown->list.done) shown->window->hide();
}

static void recover_pressed(Fl_Widget *, void *shown) {
  press(static_cast<ListWindow *>(shown), RecoveryListPress::RECOVER);
}
static void discard_pressed(Fl_Widget *, void *shown) {
  press(static_cast<ListWindow *>(shown), RecoveryListPress::DISCARD);
}
// Escape and the window's close box.
static void later_pressed(Fl_Widget *, void *shown) {
  press(static_cast<ListWindow *>(shown), RecoveryListPress::LATER);
}

// A row's text in the browser's font: "@." before each column shows its text as it is,
// even a folder's '@' at its start.
static std::string row_line(const HeldRecoveryFile &file, int folderColumn) {
  const TextWidth width = [](const std::string &text) {
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    return fl_width(text.c_str(), static_cast<int>(text.size()));
  };
  const RecoveryRow row = recovery_row(file.header, file.st.st_mtime, working_folder(),
                                       LEVEL_COLUMN - COLUMN_MARGINS, folderColumn - COLUMN_MARGINS,
                                       width);
  return "@." + row.level + "\t@." + row.size + "\t@." + row.kept + "\t@." + row.folder;
}

RecoveryList ask_which_to_recover(const std::vector<HeldRecoveryFile> &files,
                                  const std::string &where) {
  ListWindow shown = {nullptr, nullptr, start_recovery_list(files.size())};
  // As wide as the main window, or the screen where that is narrower: every button is on
  // it, and the text has the room that dialog_text_room gives a path.
  const int width = std::min(mainWindow->w(), Fl::w());
  const int rowHeight = fl_height(FL_HELVETICA, FL_NORMAL_SIZE) + 2;
  const int rowsHeight = rowHeight * std::min(static_cast<int>(files.size()), MOST_ROWS_SHOWN) + 6;
  const int textHeight = 4 * fl_height(FL_HELVETICA, FL_NORMAL_SIZE) + 6;
  std::unique_ptr<Fl_Double_Window> window(
      new Fl_Double_Window(width, 10 + textHeight + 5 + rowsHeight + 10 + 25 + 10,
                           RECOVERY_LIST_TITLE));
  shown.window = window.get();
  const std::string text =
      path_lines("Editors that ended left unsaved work here: " + std::to_string(files.size()) +
                     " levels, kept in ",
                 where.c_str(), ".") +
      "\nRecover one of them? Later keeps the rest for the next start;\n"
      "Discard takes the selected one away.";
  Fl_Box *box = new Fl_Box(10, 10, width - 20, textHeight);
  box->copy_label(as_label(text).c_str());
  box->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_CLIP);

  shown.rows = new Fl_Hold_Browser(10, 10 + textHeight + 5, width - 20, rowsHeight);
  // The level's name, its size, when it was kept; its folder takes the rest, less the
  // room of a scrollbar.
  static const int columns[] = {LEVEL_COLUMN, SIZE_COLUMN, KEPT_COLUMN, 0};
  shown.rows->column_widths(columns);
  const int folderColumn = shown.rows->w() - LEVEL_COLUMN - SIZE_COLUMN - KEPT_COLUMN -
                           Fl::scrollbar_size() - 4;
  for (const HeldRecoveryFile &file : files) shown.rows->add(row_line(file, folderColumn).c_str());
  shown.rows->select(1);

  const int buttonsY = shown.rows->y() + rowsHeight + 10;
  Fl_Button *later = new Fl_Button(width - 100, buttonsY, 90, 25, "Later");
  later->callback(later_pressed, &shown);
  Fl_Return_Button *recover = new Fl_Return_Button(width - 200, buttonsY, 90, 25, "Recover");
  recover->callback(recover_pressed, &shown);
  Fl_Button *discard = new Fl_Button(width - 300, buttonsY, 90, 25, "Discard");
  discard->shortcut(FL_Delete);
  discard->callback(discard_pressed, &shown);
  window->end();
  window->callback(later_pressed, &shown);
  window->hotspot(recover);  // opens where the pointer is, as the toolkit's questions do
  window->set_modal();
  window->show();
  shown.rows->take_focus();  // the arrow keys move the selection from the start
  while (window->shown()) Fl::wait();
  return shown.list;
}
