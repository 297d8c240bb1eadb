// Files that are not what they claim, met in the real editor under Xvfb as a user meets
// them: a level that is a link to /dev/zero, a FIFO or one line of 100 MB; a
// "Scenery.txt" or "gfx.png" that is a FIFO, and a "gfx.png" whose text chunk claims
// 1.8 GB. Each row checks the time to a usable window or a finished Open, the editor's
// peak resident memory (VmHWM), the map in memory and the console lines.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "level/level.h"
#include "tests/commands_flow.h"
#include "tests/png_chunk.h"

namespace {

const int LIMIT_MS = 5000;      // the longest a window or an Open may take here
const long LEVEL_GROWTH_KIB = 16 << 10;   // what reading any level may add to the peak
const long SHEET_GROWTH_KIB = 100 << 10;  // what any sheet may add to the editor's usual peak

// The editor's peak resident memory in KiB (VmHWM of /proc/PID/status); 0 if unread.
long peak_kib(const EditorRun &run) {
  std::ifstream status("/proc/" + std::to_string(run.pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, 6, "VmHWM:") == 0) return std::stol(line.substr(6));
  return 0;
}

long ms_since(std::chrono::steady_clock::time_point start) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - start)
                               .count());
}

// A one-line level of `bytes` ground characters, written in blocks.
bool write_long_line(const std::string &path, size_t bytes) {
  std::ofstream out(path, std::ios::binary);
  const std::string block(1 << 20, '#');
  for (size_t done = 0; done < bytes; done += block.size())
    out.write(block.data(), (std::streamsize)std::min(block.size(), bytes - done));
  out << '\n';
  return out.good();
}

struct OpenCase {
  const char *description;
  bool (*make)(const std::string &path);
  bool read;                    // whether Open reads it (a regular file) or keeps the map
  const char *afterName;        // what the alert after it says on the file's line
  const char *afterFolder;      // and on the lines after its folder
};

const OpenCase OPEN_CASES[] = {
    {"a link to /dev/zero", [](const std::string &p) { return symlink("/dev/zero", p.c_str()) == 0; },
     false, " could not be opened", "\nNo such device.\nThe level being edited is kept."},
    {"a FIFO no one writes to", [](const std::string &p) { return mkfifo(p.c_str(), 0644) == 0; },
     false, " could not be opened", "\nNo such device.\nThe level being edited is kept."},
    {"a level of one line of 100 MB", [](const std::string &p) { return write_long_line(p, 100 << 20); },
     true, " holds 104857600 columns and 1 row",
     "\nThe editor shows and saves only its top-left 30 x 17 cells."},
};

// The console lines of an Open of a 30 x 17 level whose first row is ground, as FLOW_SCENERY
// names it, and the map that Open then holds.
std::string ground_row_console(const std::string &path) {
  std::string lines = "Locating map '" + path + "'\nLoading map...\n";
  for (int column = 0; column < SCREEN_COLUMNS; column++)
    lines += "matched tile '#'to id 2 (Ground)\n";
  return lines + "Loaded map\n";
}

// Open never waits for a file, and keeps only the 30 x 17 cells it uses: a file that is
// no regular file is one that does not open (an alert says so; the map in memory, its
// modified mark and its path stay), and a line of any length costs no memory.
TEST(UntrustedFiles, OpenOfFilesThatNeverEnd) {
  for (const OpenCase &c : OPEN_CASES) {
    SCOPED_TRACE(c.description);
    EditorRun run;
    ASSERT_TRUE(start_flow_editor(run));
    const std::string path = run.folder + "/hostile.txt";
    ASSERT_TRUE(c.make(path));
    ASSERT_TRUE(new_map(run, "30", "17", false));
    ASSERT_TRUE(paint_cell(run, 4, 2, 2, "Setting tile 4,2 '#'\n"));
    long before = peak_kib(run);

    size_t from = run.output.size();
    ASSERT_TRUE(press_keys(run.window, "ctrl+o") && let_changes_go(run));
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(answer_chooser(run, "Open Level File", "hostile.txt"));
    const std::string console = c.read ? ground_row_console(path) : "Locating map '" + path + "'\n";
    ASSERT_TRUE(wait_for_output(run, console, from, LIMIT_MS));
    EXPECT_LT(ms_since(start), LIMIT_MS);
    ASSERT_TRUE(close_alert_showing(
        run, naming(c.read ? "" : "The level ", path, c.afterName) + c.afterFolder));
    EXPECT_LT(peak_kib(run) - before, LEVEL_GROWTH_KIB) << "KiB before: " << before;

    EXPECT_EQ(new_asks_first(run), !c.read) << "the modified mark";
    // Sky painted over sky changes no cell; its line comes straight after the Open's,
    // so the Open printed nothing more.
    ASSERT_TRUE(paint_cell(run, 10, 10, 3, "Setting 10,10 sky\n"));
    EXPECT_EQ(run.output.substr(from), console + "Setting 10,10 sky\n");
    // Save As: a level read keeps the chosen path; one that did not open has none,
    // so Save asks for one.
    ASSERT_TRUE(press_keys(run.window, c.read ? "ctrl+a" : "ctrl+s"));
    ASSERT_TRUE(answer_chooser(run, "Save As Level", "kept.txt", "hostile.txt"));
    const std::vector<PaintedCell> ground = {{4, 2, '#'}};
    std::vector<PaintedCell> firstRow;
    for (int column = 0; column < SCREEN_COLUMNS; column++) firstRow.push_back({column, 0, '#'});
    EXPECT_TRUE(wait_for_file(run.folder + "/kept.txt", map_text(30, 17, c.read ? firstRow : ground)));
    // The run's end stops the editor: a kept level is still modified, and closing asks.
  }
}

// How a start-up's working folder is made: the hostile one, and the plain one whose
// window and console it must equal.
struct StartCase {
  const char *description;
  bool (*hostile)(const std::string &folder);
  bool (*plain)(const std::string &folder);
};

bool fifo(const std::string &folder, const char *name) {
  return mkfifo((folder + "/" + name).c_str(), 0644) == 0;
}
bool scenery(const std::string &folder) {
  return write_text_file(folder, "Scenery.txt", FLOW_SCENERY);
}

const StartCase START_CASES[] = {
    {"a FIFO for Scenery.txt", [](const std::string &f) { return fifo(f, "Scenery.txt"); },
     [](const std::string &) { return true; }},
    {"a FIFO for gfx.png", [](const std::string &f) { return scenery(f) && fifo(f, "gfx.png"); },
     scenery},
    {"a gfx.png whose iTXt chunk claims 1,802,043,455 bytes",
     [](const std::string &f) {
       std::string text = "Comment" + std::string(5, '\0') + std::string(600, 'x');
       return scenery(f) && write_text_file(f, "gfx.png",
                                            grey_png(512, 200, png_chunk("iTXt", text, 1802043455)));
     },
     scenery},
};

// What one start-up gives: its whole console, the window's pixels, its
// peak memory and how long it took; the editor is closed again, so that no window of
// one start-up covers the next one's.
struct Start {
  std::string console;
  Pixels window;
  long peakKib = 0;
  long ms = 0;
};

bool start_and_close(bool (*make)(const std::string &), Start &start) {
  EditorRun run;
  const std::string folder = scratch_folder(run);
  auto begin = std::chrono::steady_clock::now();
  if (folder.empty() || !make(folder) || !launch_editor(run, folder) ||
      !wait_for_editor_window(run, LIMIT_MS) || !wait_for_first_frame(run.window, LIMIT_MS))
    return false;
  start.ms = ms_since(begin);
  int width, height;
  // The same bare spot in every run: no hover, no tooltip.
  if (!rest_pointer(run) || !window_size(run.window, &width, &height)) return false;
  start.window = read_steady_pixels(run.window, 0, 0, width, height);
  start.peakKib = peak_kib(run);
  // The editor prints nothing as it closes: what it printed up to its end is its start-up.
  bool closed = close_window(run.window) && wait_for_exit(run) == 0;
  start.console = run.output;
  return closed;
}

// A "Scenery.txt" or "gfx.png" that is no regular file, or a sheet that claims more than
// it holds, is the same as no such file: the window comes at once, looks the same and
// prints the same; a lying sheet costs no memory.
TEST(UntrustedFiles, StartUpWithFilesThatAreNotWhatTheyClaim) {
  for (const StartCase &c : START_CASES) {
    SCOPED_TRACE(c.description);
    Start plain, hostile;
    ASSERT_TRUE(start_and_close(c.plain, plain));
    ASSERT_TRUE(start_and_close(c.hostile, hostile));
    EXPECT_LT(hostile.ms, LIMIT_MS);
    EXPECT_EQ(hostile.console, plain.console);
    EXPECT_TRUE(hostile.window.rgb == plain.window.rgb) << "the window differs";
    EXPECT_LT(hostile.peakKib - plain.peakKib, SHEET_GROWTH_KIB)
        << "KiB: " << hostile.peakKib << " against " << plain.peakKib;
  }
}

}  // namespace
