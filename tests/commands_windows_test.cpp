// The editor's other windows and its ways out: the comments prompt, About windows closed
// one by one, the event loop kept running by an About window after the main window has
// closed, Quit from the menu, and the Quick Start text inside its window.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Double_Window.H>
#include <gtest/gtest.h>
// After gtest: Xlib's macros (Bool, None, Status) would break its headers.
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstring>

#include "tests/commands_flow.h"

// The text the editor last copied (Ctrl+C in a text field), read from the clipboard;
// "" when no owner answers.
static std::string clipboard_text() {
  Display *dpy = XOpenDisplay(nullptr);
  if (!dpy) return "";
  Window me = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
  Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False);
  Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  Atom into = XInternAtom(dpy, "TARNBY_TEST_CLIP", False);
  XConvertSelection(dpy, clipboard, utf8, into, me, CurrentTime);
  XFlush(dpy);
  std::string text;
  XEvent e;
  wait_until([&] {
    return XCheckTypedWindowEvent(dpy, me, SelectionNotify, &e) != 0;
  });
  if (e.type == SelectionNotify && e.xselection.property != None) {
    Atom type;
    int format;
    unsigned long count, left;
    unsigned char *data = nullptr;
    XGetWindowProperty(dpy, me, into, 0, 1 << 20, False, AnyPropertyType, &type, &format,
                       &count, &left, &data);
    if (data) text.assign(reinterpret_cast<char *>(data), count);
    if (data) XFree(data);
  }
  XDestroyWindow(dpy, me);
  XCloseDisplay(dpy);
  return text;
}

static bool press_comments_button(EditorRun &run) {
  return rest_pointer(run) && click(run.window, COMMENTS_BUTTON_X, COMMENTS_BUTTON_Y);
}

// Opens the comments prompt, copies the text it offers and cancels it.
static std::string offered_comments(EditorRun &run) {
  if (!press_comments_button(run)) return "?";
  unsigned long prompt = next_dialog(run);
  if (!prompt || !press_keys(prompt, "ctrl+a ctrl+c")) return "?";
  std::string text = clipboard_text();
  press_keys(prompt, "Escape");
  wait_for_window_gone(prompt);
  return text;
}

TEST(CommandsWindows, CommentsSurviveACancelAndAreKeptToTheirFirst1023Characters) {
  EditorRun run;
  ASSERT_TRUE(start_flow_editor(run));
  ASSERT_TRUE(press_comments_button(run));
  unsigned long prompt = next_dialog(run);
  ASSERT_TRUE(prompt && answer_input_dialog(prompt, "0123456789abcdef") &&
              wait_for_window_gone(prompt));
  EXPECT_EQ(offered_comments(run), "0123456789abcdef");  // cancelled at the end
  EXPECT_EQ(offered_comments(run), "0123456789abcdef");

  // Doubled six times by pasting: 1024 characters, one more than is kept.
  ASSERT_TRUE(press_comments_button(run));
  prompt = next_dialog(run);
  ASSERT_NE(prompt, 0ul);
  for (int i = 0; i < 6; i++) ASSERT_TRUE(press_keys(prompt, "ctrl+a ctrl+c End ctrl+v"));
  ASSERT_TRUE(press_keys(prompt, "Return") && wait_for_window_gone(prompt));
  unsigned long alert = next_dialog(run);
  ASSERT_TRUE(alert && press_keys(alert, "Return") && wait_for_window_gone(alert));
  std::string full;
  for (int i = 0; i < 64; i++) full += "0123456789abcdef";
  EXPECT_EQ(offered_comments(run), full.substr(0, 1023));

  ASSERT_TRUE(close_window(run.window));
  EXPECT_EQ(wait_for_exit(run), 0);
  EXPECT_EQ(run.output, "Loading in engine settings....\n");
}

TEST(CommandsWindows, AboutWindowsCloseOneByOneAndKeepTheEditorRunning) {
  EditorRun run;
  ASSERT_TRUE(start_flow_editor(run));
  ASSERT_TRUE(press_keys(run.window, "F12"));
  unsigned long first = next_dialog(run);
  ASSERT_NE(first, 0ul);
  ASSERT_EQ(window_title(first), "About Pellimor Level Editor");
  ASSERT_TRUE(press_keys(run.window, "F12"));
  unsigned long second = wait_for_new_window({run.window, first});
  ASSERT_NE(second, 0ul);
  ASSERT_EQ(window_title(second), "About Pellimor Level Editor");

  // OK in the newer one, which stands over the first, closes that one only.
  ASSERT_TRUE(click(second, 200, 72) && wait_for_window_gone(second));
  EXPECT_EQ(find_window("About Pellimor Level Editor"), first);

  // With the main window closed, the first About window keeps the editor running.
  ASSERT_TRUE(close_window(run.window) && wait_for_window_gone(run.window));
  EXPECT_EQ(waitpid(run.pid, nullptr, WNOHANG), 0) << "the editor ended with a window shown";
  ASSERT_TRUE(move_mouse(first, 10, 10) && click(first, 200, 72));
  EXPECT_EQ(wait_for_exit(run), 0);
}

// The menu's Quit asks as Ctrl+Q does; "Don't Save" ends the editor with status 1.
TEST(CommandsWindows, QuitFromTheMenuAsksAboutChangesAndEndsWithStatusOne) {
  EditorRun run;
  ASSERT_TRUE(start_with_ground(run, "30", "17", 0, 0));
  ASSERT_TRUE(click(run.window, FILE_MENU_X, 12) && wait_for_new_window({run.window}));
  ASSERT_TRUE(click(run.window, FILE_MENU_X, ITEM_ROW_Y[4]));
  unsigned long question = next_dialog(run);
  ASSERT_TRUE(is_question(question));
  ASSERT_TRUE(answer_dont_save(question));
  EXPECT_EQ(wait_for_exit(run), 1);
  EXPECT_EQ(run.output, "Loading in engine settings....\nSetting tile 0,0 '#'\n");
}

// Comments too long to keep are cut after their last whole character, and the alert
// counts characters, not bytes.
TEST(CommandsWindows, CommentsAreCutAfterAWholeCharacter) {
  EditorRun run;
  ASSERT_TRUE(start_flow_editor(run));
  ASSERT_TRUE(press_comments_button(run));
  unsigned long prompt = next_dialog(run);
  ASSERT_NE(prompt, 0ul);
  // 1022 "x" and an "é": 1023 characters in 1024 bytes, one byte more than is kept.
  // Typed key by key: a paste is a selection round trip that keys already queued behind
  // it may overtake, so doubling the text by copy and paste loses steps on a busy machine.
  ASSERT_TRUE(type_text(prompt, std::string(1022, 'x'), 1));
  ASSERT_TRUE(type_text(prompt, "\xc3\xa9"));
  ASSERT_TRUE(press_keys(prompt, "Return") && wait_for_window_gone(prompt));
  ASSERT_TRUE(close_alert_showing(
      run, "The comments are 1023 characters long; only their first 1022 are kept."));
  EXPECT_EQ(offered_comments(run), std::string(1022, 'x'));
}

// `text` as the toolkit draws it in a window of this process, in its normal font, black
// on the white of a text field, cut to the pixels that are not white.
static Pixels text_as_drawn(const char *text) {
  Fl::get_system_colors();  // as the editor's show(argc, argv) does
  Fl_Double_Window window(300, 40);
  Fl_Box box(0, 0, 300, 40, text);
  box.box(FL_FLAT_BOX);
  box.color(FL_BACKGROUND2_COLOR);
  box.labelcolor(FL_FOREGROUND_COLOR);
  box.align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
  window.end();
  window.show();
  // This process draws only while it handles events: pump them until the text shows
  // and stays the same between two reads.
  Pixels p, last;
  wait_until([&] {
    Fl::check();
    // The harness reads through a connection of its own: the window must exist on the
    // server before it is asked for.
    XSync(fl_display, False);
    last = p;
    p = read_window_pixels(fl_xid(&window), 0, 0, 300, 40);
    bool dark = false;
    for (size_t i = 0; i < p.rgb.size() && !dark; i++) dark = p.rgb[i] < 64;
    return dark && p.rgb == last.rgb;
  });
  window.hide();
  Fl::flush();
  int x0 = p.width, x1 = -1, y0 = p.height, y1 = -1;
  for (int y = 0; y < p.height; y++)
    for (int x = 0; x < p.width; x++) {
      const unsigned char *c = p.at(x, y);
      if ((c[0] & c[1] & c[2]) == 255) continue;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  Pixels cut;
  if (x1 < 0) return cut;
  cut.width = x1 - x0 + 1;
  cut.height = y1 - y0 + 1;
  for (int y = y0; y <= y1; y++) cut.rgb.insert(cut.rgb.end(), p.at(x0, y), p.at(x1 + 1, y));
  return cut;
}

// Whether `part` appears in `whole`, pixel for pixel, anywhere.
static bool shows(const Pixels &whole, const Pixels &part) {
  const size_t rowBytes = 3 * part.width;
  for (int y = 0; y + part.height <= whole.height; y++)
    for (int x = 0; x + part.width <= whole.width; x++) {
      int row = 0;
      while (row < part.height &&
             memcmp(whole.at(x, y + row), part.at(0, row), rowBytes) == 0)
        row++;
      if (row == part.height) return true;
    }
  return false;
}

// The Quick Start window keeps its size, and its text wraps inside it: the last words
// of the two longest lines, the third and the fourth, are on the screen.
TEST(CommandsWindows, QuickStartWrapsItsTextInsideTheWindow) {
  ASSERT_TRUE(start_xvfb());
  const char *lastWords[] = {"map.", "ground."};
  std::vector<Pixels> words;
  for (const char *w : lastWords) words.push_back(text_as_drawn(w));
  EditorRun run;
  ASSERT_TRUE(start_flow_editor(run));
  ASSERT_TRUE(press_keys(run.window, "F1"));
  unsigned long help = find_window("Quick Start for Tarnby Ed");
  ASSERT_NE(help, 0ul);
  int w = 0, h = 0;
  ASSERT_TRUE(window_size(help, &w, &h));
  EXPECT_EQ(w, 428);
  EXPECT_EQ(h, 309);
  ASSERT_TRUE(wait_for_first_frame(help));
  Pixels shown = read_steady_pixels(help, 0, 0, w, h);
  for (size_t i = 0; i < words.size(); i++) {
    ASSERT_GT(words[i].width, 0) << lastWords[i];
    EXPECT_TRUE(shows(shown, words[i])) << "\"" << lastWords[i] << "\" is not on the screen";
  }
}
