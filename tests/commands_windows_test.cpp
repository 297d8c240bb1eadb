// The editor's other windows and its ways out: the comments prompt, About windows closed
// one by one, the event loop kept running by an About window after the main window has
// closed, and Quit from the menu.
#include <gtest/gtest.h>
// After gtest: Xlib's macros (Bool, None, Status) would break its headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <sys/wait.h>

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
  return rest_pointer(run) && click(run.window, 92, 300);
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
  ASSERT_TRUE(start_flow_editor(run));
  ASSERT_TRUE(new_map(run, "30", "17", false));
  ASSERT_TRUE(paint_cell(run, 0, 0, 2, "Setting tile 0,0 '#'\n"));
  ASSERT_TRUE(click(run.window, FILE_MENU_X, 12) && wait_for_new_window({run.window}));
  ASSERT_TRUE(click(run.window, FILE_MENU_X, ITEM_ROW_Y[4]));
  unsigned long question = next_dialog(run);
  ASSERT_TRUE(is_question(question));
  ASSERT_TRUE(answer_dont_save(question));
  EXPECT_EQ(wait_for_exit(run), 1);
  EXPECT_EQ(run.output, "Loading in engine settings....\nSetting tile 0,0 '#'\n");
}
