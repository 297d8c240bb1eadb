// The real editor from outside: what it prints on start-up, its window and what it tells
// the desktop about it, the dimmed drawing of a deactivated window whose controls still
// work, and how it ends.
#include <FL/Fl_PNG_Image.H>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/gui/harness.h"

// Starts the editor in a fresh folder that holds `scenery` as "Scenery.txt" (none when
// `scenery` is null) and waits for its window's first frame.
static void start_editor(EditorRun &run, const char *scenery) {
  const std::string folder = scratch_folder(run);
  ASSERT_FALSE(folder.empty());
  if (scenery) {
    ASSERT_TRUE(write_text_file(folder, "Scenery.txt", scenery));
  }
  ASSERT_TRUE(launch_editor(run, folder));
  ASSERT_NE(wait_for_editor_window(run), 0ul);
  ASSERT_TRUE(wait_for_first_frame(run.window));
}

struct StartupCase {
  const char *description;
  const char *scenery;        // null: no "Scenery.txt" in the folder
  const char *console;        // the whole standard output from start to exit
};

static const StartupCase startupCases[] = {
    {"no settings file", nullptr,
     "Loading in engine settings....\n"
     "No scenery.txt config file.  That's no fun\n"},
    {"a usable Bones tile is reported with its raised size",
     "[Sky]\nShortForm = .\n[Bones]\nOver = 3\nDown = 4\nWidth = 1\nHeight = 0\n[End]\n",
     "Loading in engine settings....\n"
     "Tile Bones: over=3, down=4, width=2, height=1\n"},
    // Both messages lack a line feed; they still reach the console before the exit.
    {"unknown words run on one line",
     "[Sky]\nType = Stone\nColour = red\n[End]\n",
     "Loading in engine settings....\n"
     "Found an unknown tile type in the config file: 'Stone'."
     "Found an unknown tile attribute name in the config file: 'Colour'."},
};

// The console from start to exit, compared whole; closing the window ends the process with 0.
TEST(Startup, PrintsTheCatalogueLinesAndExitsWithZeroWhenClosed) {
  for (const StartupCase &c : startupCases) {
    SCOPED_TRACE(c.description);
    EditorRun run;
    start_editor(run, c.scenery);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(close_window(run.window));
    EXPECT_EQ(wait_for_exit(run), 0);
    EXPECT_EQ(run.output, c.console);
  }
}

// The console is one buffer that the event loop writes out as it turns: the start-up's
// lines, all printed before the loop runs, reach standard output in one write while the
// editor keeps running, not one write a line.
TEST(Startup, WritesTheStartUpLinesInOneWriteAsTheEventLoopTurns) {
  EditorRun run;
  const std::string folder = scratch_folder(run);
  ASSERT_FALSE(folder.empty());
  ASSERT_TRUE(write_text_file(folder, "Scenery.txt", startupCases[1].scenery));
  const std::string trace = folder + "/.trace";
  ASSERT_TRUE(launch_editor_traced(run, folder, "trace=write", trace));
  ASSERT_TRUE(wait_for_output(run, startupCases[1].console));
  ASSERT_NE(wait_for_editor_window(run), 0ul);
  ASSERT_TRUE(close_window(run.window));
  ASSERT_EQ(wait_for_exit(run), 0);
  EXPECT_EQ(run.output, startupCases[1].console);
  std::ifstream in(trace);
  std::vector<std::string> writes;
  for (std::string line; std::getline(in, line);)
    if (line.find("write(1<") != std::string::npos) writes.push_back(line);
  ASSERT_EQ(writes.size(), 1u) << (writes.empty() ? "" : writes.back());
}

// --help and --version answer before the start-up: no catalogue line, no window, status 0.
TEST(Startup, AnswersHelpAndVersionBeforeTheStartUp) {
  struct InformationCase {
    std::vector<std::string> args;
    const char *firstLine;    // the first whole line of standard output
    bool onlyLine;            // nothing follows it
  };
  const InformationCase cases[] = {
      {{"--version"}, "tarnby-ed " TARNBY_VERSION "\n", true},
      {{"--help"}, "usage: tarnby-ed [OPTION]... [LEVEL]\n", false},
      {{"-geometry", "+10+10", "--version"}, "tarnby-ed " TARNBY_VERSION "\n", true},
  };
  for (const InformationCase &c : cases) {
    SCOPED_TRACE(c.args.back());
    EditorRun run;
    ASSERT_TRUE(launch_editor(run, scratch_folder(run), c.args));
    EXPECT_EQ(wait_for_exit(run), 0);
    EXPECT_EQ(run.output.substr(0, run.output.find('\n') + 1), c.firstLine);
    if (c.onlyLine) {
      EXPECT_EQ(run.output, c.firstLine);
    }
    EXPECT_EQ(run.output.find("Loading in engine settings"), std::string::npos) << run.output;
  }
}

// The command line still reaches the toolkit, which takes its standard window options.
TEST(Startup, HandsTheToolkitItsWindowOptions) {
  EditorRun run;
  ASSERT_TRUE(launch_editor(run, scratch_folder(run), {"-title", "Tarnby under another title"}));
  unsigned long window = find_window("Tarnby under another title");
  ASSERT_NE(window, 0ul);
  ASSERT_TRUE(close_window(window));
  EXPECT_EQ(wait_for_exit(run), 0);
  EXPECT_EQ(run.output,
            "Loading in engine settings....\n"
            "No scenery.txt config file.  That's no fun\n");
}

// Escape with no widget wanting it closes the window as the close box does.
TEST(Startup, EscapeClosesTheWindowWithStatusZero) {
  EditorRun run;
  start_editor(run, nullptr);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(press_keys(run.window, "Escape"));
  EXPECT_EQ(wait_for_exit(run), 0);
}

TEST(Startup, ShowsTheTitledWindowAtItsFixedSize) {
  EditorRun run;
  start_editor(run, nullptr);
  if (HasFatalFailure()) return;
  int w = 0, h = 0;
  ASSERT_TRUE(window_size(run.window, &w, &h));
  EXPECT_EQ(w, 720);
  EXPECT_EQ(h, 553);
  EXPECT_EQ(window_title(run.window), "Tarnby Level Editor by Wexmoor");
}

// The darkest pixel of a rectangle, as the mean of its three channels.
static int darkest(const Pixels &p) {
  int least = 255;
  for (int y = 0; y < p.height; y++)
    for (int x = 0; x < p.width; x++) {
      const unsigned char *c = p.at(x, y);
      least = std::min(least, (c[0] + c[1] + c[2]) / 3);
    }
  return least;
}

// Black text drawn inactive is a third of the way from the grey background (192) to
// black: 128. Anti-aliased glyph edges are lighter, never darker.
const int INACTIVE_TEXT = 128;

struct Area {
  const char *what;
  int x, y, w, h;
};

static const Area dimmedTexts[] = {
    {"Width label", 15, 261, 70, 14},
    {"Height label", 95, 261, 70, 14},
    // Inside the dotted focus box that a click leaves on a counter.
    {"width counter's number", 35, 240, 32, 15},
    {"height counter's number", 115, 240, 32, 15},
};

TEST(Startup, DrawsLabelsAndNumbersInTheInactiveColour) {
  EditorRun run;
  start_editor(run, nullptr);
  if (HasFatalFailure()) return;
  for (const Area &a : dimmedTexts) {
    EXPECT_NEAR(darkest(read_window_pixels(run.window, a.x, a.y, a.w, a.h)), INACTIVE_TEXT, 6)
        << a.what;
  }
}

// Its arrows step the number by 16 and back; the other counter is left as it was.
TEST(Startup, CounterInTheDimmedWindowStillTakesClicks) {
  EditorRun run;
  start_editor(run, nullptr);
  if (HasFatalFailure()) return;
  const Area &number = dimmedTexts[2];
  const Area &other = dimmedTexts[3];
  auto shot = [&](const Area &a) { return read_window_pixels(run.window, a.x, a.y, a.w, a.h).rgb; };
  std::vector<unsigned char> start = shot(number), otherStart = shot(other);

  ASSERT_TRUE(click(run.window, 78, 247));      // the right arrow: 32 becomes 48
  EXPECT_TRUE(wait_until([&] { return shot(number) != start; })) << "the number did not change";
  ASSERT_TRUE(click(run.window, 22, 247));      // the left arrow: back to 32
  EXPECT_TRUE(wait_until([&] { return shot(number) == start; })) << "the number did not return";
  EXPECT_EQ(shot(other), otherStart);
}

// What `command` prints on standard output.
static std::string output_of(const std::string &command) {
  std::string said;
  if (FILE *p = popen(command.c_str(), "r")) {
    char buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) said.append(buffer, n);
    pclose(p);
  }
  return said;
}

// The installed icon at `size` as _NET_WM_ICON holds a picture: one ARGB number a pixel.
static std::vector<unsigned long> installed_icon(int size) {
  std::string path = std::string(getenv("TARNBY_BUILD_DIR")) + "/packaging/icons/" +
                     std::to_string(size) + "/tarnby-ed.png";
  Fl_PNG_Image png(path.c_str());
  std::vector<unsigned long> argb;
  if (png.w() != size || png.h() != size || png.d() < 3) return argb;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(png.data()[0]);
  for (int i = 0; i < size * size; i++, p += png.d())
    argb.push_back((png.d() == 4 ? p[3] : 255ul) << 24 | p[0] << 16 | p[1] << 8 | p[2]);
  return argb;
}

// What the desktop reads off the window, through xprop as a user would look: the class
// that the menu entry's StartupWMClass names, so that the two are seen as one program,
// and as its icon the very pictures the package installs (the toolkit capitalises the
// class's second half itself).
TEST(Startup, TellsTheDesktopItsClassAndShowsTheInstalledIcon) {
  EditorRun run;
  start_editor(run, nullptr);
  if (HasFatalFailure()) return;
  std::string xprop = "xprop -id " + std::to_string(run.window);
  EXPECT_EQ(output_of(xprop + " WM_CLASS"), "WM_CLASS(STRING) = \"tarnby-ed\", \"Tarnby-ed\"\n");

  // Every picture of the property in turn: its width, its height, then its pixels.
  std::string icons = output_of(xprop + " -notype -f _NET_WM_ICON 32c '=$0+' _NET_WM_ICON");
  ASSERT_EQ(icons.rfind("_NET_WM_ICON=", 0), 0u) << icons;
  std::istringstream numbers(icons.substr(icons.find('=') + 1));
  std::vector<unsigned long> values;
  for (std::string n; std::getline(numbers, n, ',');) values.push_back(std::stoul(n));
  std::vector<int> sizes;
  for (size_t i = 0; i + 2 <= values.size();) {
    int width = static_cast<int>(values[i]), height = static_cast<int>(values[i + 1]);
    ASSERT_EQ(width, height);
    ASSERT_LE(i + 2 + static_cast<size_t>(width) * height, values.size());
    std::vector<unsigned long> shown(values.begin() + i + 2, values.begin() + i + 2 + width * height);
    EXPECT_EQ(shown, installed_icon(width)) << "the " << width << " x " << width << " icon";
    sizes.push_back(width);
    i += 2 + static_cast<size_t>(width) * height;
  }
  EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48, 64, 128}));
}
