// The private X server: it must be reachable through DISPLAY with the screen the GUI
// tests assume, and a second start must reuse it rather than start another.
#include <gtest/gtest.h>
// After gtest: Xlib's macros (Bool, None, Status) would break its headers.
#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

#include "testkit/xvfb.h"

TEST(Xvfb, ServesTheScreenTheTestsAssumeAndIsStartedOnce) {
  ASSERT_TRUE(start_xvfb());
  std::string display = getenv("DISPLAY");
  Display *dpy = XOpenDisplay(nullptr);
  ASSERT_NE(dpy, nullptr) << "DISPLAY=" << display;
  EXPECT_EQ(DisplayWidth(dpy, DefaultScreen(dpy)), 1024);
  EXPECT_EQ(DisplayHeight(dpy, DefaultScreen(dpy)), 768);
  EXPECT_EQ(DefaultDepth(dpy, DefaultScreen(dpy)), 24);
  XCloseDisplay(dpy);
  ASSERT_TRUE(start_xvfb());
  EXPECT_EQ(display, getenv("DISPLAY"));
}
