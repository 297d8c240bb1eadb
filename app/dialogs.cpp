// The Help windows and the comments prompt. Each Help command makes a new window and
// never reuses an earlier one; the comments live only in memory for the run.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Return_Button.H>
#include <FL/fl_ask.H>

#include <cstring>

#include "app/app.h"
#include "app/path_text.h"

Fl_Double_Window *aboutWindow;
Fl_Double_Window *quickStartWindow;

// The contact lines are the project's own example addresses.
static const char QUICK_START_TEXT[] =
    "Select new or load an existing level to start.\n"
    "Then,\n"
    "Select a radio button up top for which sprite to draw on the map.\n"
    "Use left mouse button to draw (some sprites you need to click for each one), or use "
    "right mouse button for sky, or middle button for solid ground.\n"
    "Use undo and redo to if you are indecisive.\n"
    "Email: tarnby-ed@example.org\n"
    "https://www.example.org/tarnby-ed";

Fl_Double_Window *make_quick_start_window() {
  Fl_Double_Window *window = new Fl_Double_Window(428, 309, "Quick Start for Tarnby Ed");
  Fl_Output *text = new Fl_Output(0, 5, 425, 300);
  // Wrapped at the field's width: the longer lines are wider than the window.
  text->type(FL_MULTILINE_OUTPUT_WRAP);
  text->value(QUICK_START_TEXT);
  window->end();
  return window;
}

void quick_start_command(Fl_Widget *, void *) {
  quickStartWindow = make_quick_start_window();
  quickStartWindow->show();
}

Fl_Double_Window *make_about_window() {
  // "Pellimor" is kept on purpose: the window's title is fixed text, its name included.
  aboutWindow = new Fl_Double_Window(267, 100, "About Pellimor Level Editor");
  Fl_Return_Button *ok = new Fl_Return_Button(155, 60, 90, 25, "OK");
  ok->callback(about_ok_pressed);
  new Fl_Box(10, 5, 247, 50, "Tarnby Level Editor\nPaints the levels of the Tarnby game.");
  aboutWindow->end();
  return aboutWindow;
}

void about_command(Fl_Widget *, void *) {
  make_about_window()->show();
}

// The window is still inside its own button's callback here, so it is deleted by the
// toolkit's deferred deletion, once the callback has returned.
void about_ok_pressed(Fl_Widget *button, void *) {
  Fl_Window *window = button->window();
  window->hide();
  Fl::delete_widget(window);
  if (aboutWindow == window) aboutWindow = 0;
}

static int count_characters(const char *text, size_t bytes) {
  int count = 0;
  for (size_t i = 0; i < bytes; i++) count += !continues_character(text[i]);
  return count;
}

// The length of the longest start of `text` (of `length` bytes) that fits in `limit`
// bytes and ends with a whole character.
static size_t whole_characters_within(const char *text, size_t length, size_t limit) {
  if (length <= limit) return length;
  size_t end = limit;
  while (end > 0 && continues_character(text[end])) end--;
  return end;
}

// Comments too long for levelComments keep their beginning, and the user is told.
void comments_pressed(Fl_Widget *, void *) {
  flush_console();
  // "thie" is kept on purpose: the prompt is fixed text, its spelling included.
  const char *text = fl_input("Comments for thie level", levelComments);
  if (!text) return;
  size_t length = strlen(text);
  size_t kept = whole_characters_within(text, length, LEVEL_COMMENTS_SIZE - 1);
  set_level_comments(text, kept);
  if (kept < length)
    fl_alert("The comments are %d characters long; only their first %d are kept.",
             count_characters(text, length), count_characters(text, kept));
}

void make_comments_button() {
  commentsButton = new Fl_Button(45, 285, 95, 30, "Comments...");
  commentsButton->callback(comments_pressed);
}
