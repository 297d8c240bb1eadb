// The game folder changing under the running editor, as a team changes it: an artist's
// program writes "gfx.png" in any of the ways programs write a file, and another program
// rewrites the open level. The real editor under Xvfb, real files, pixels read back.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

#include "files/png_write.h"
#include "tests/commands_flow.h"
#include "views/compose.h"

namespace {

struct Colour {
  unsigned char r, g, b;
};
const Colour RED = {200, 40, 40}, BLUE = {40, 40, 200};

// A sheet that covers every graphic of FLOW_SCENERY (up to sheet row 9, column 29) in
// one colour, as a PNG file's bytes.
std::string sheet_png(Colour c) {
  const int width = 512, height = 17 * 10;
  std::vector<unsigned char> pixels;
  for (int i = 0; i < width * height; i++) pixels.insert(pixels.end(), {c.r, c.g, c.b});
  std::string png, error;
  EXPECT_TRUE(encode_png(pixels.data(), width, height, 3, png, error)) << error;
  return png;
}

// Whether the rectangle of the main window holds a pixel of colour `c`.
bool rectangle_holds(EditorRun &run, int x, int y, int w, int h, Colour c) {
  Pixels p = read_window_pixels(run.window, x, y, w, h);
  for (size_t i = 0; i + 2 < p.rgb.size(); i += 3)
    if (p.rgb[i] == c.r && p.rgb[i + 1] == c.g && p.rgb[i + 2] == c.b) return true;
  return false;
}

// Whether every view shows the sheet of colour `c` and none the one of `other`: a cell
// of the editor view, a cell of the preview, and the ground tile's palette button.
bool views_show(EditorRun &run, Colour c, Colour other) {
  const PaletteButton ground = flow_palette_button(2);
  const int areas[][4] = {{VIEW_LEFT, VIEW_TOP, 16, 16},
                          {5 + 1, 330 + 1, 1, 1},
                          {ground.x, ground.y, ground.w, ground.h}};
  for (const auto &a : areas)
    if (!rectangle_holds(run, a[0], a[1], a[2], a[3], c) ||
        rectangle_holds(run, a[0], a[1], a[2], a[3], other))
      return false;
  return true;
}

bool wait_for_views(EditorRun &run, Colour c, Colour other) {
  bool shown = wait_until([&] { return views_show(run, c, other); });
  if (!shown) fprintf(stderr, "live reload test: the views do not show the sheet expected\n");
  return shown;
}

const std::string NOT_WHOLE =
    "gfx.png changed but cannot be used (it is no whole PNG picture); the sprite sheet in "
    "use is kept\n";
const std::string REMOVED =
    "gfx.png changed but cannot be used (No such file or directory); the sprite sheet in "
    "use is kept\n";

// Writes `bytes` through one descriptor opened with `flags`, then closes it.
bool write_through(const std::string &path, int flags, const std::string &bytes) {
  int fd = open(path.c_str(), flags | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return close(fd) == 0 && written;
}

// Makes `name` in `folder` a link to `target`, as `ln -sfn` does: a new link renamed
// over the name.
bool link_over(const std::string &folder, const std::string &name, const std::string &target) {
  const std::string link = folder + "/." + name + ".link";
  return symlink(target.c_str(), link.c_str()) == 0 &&
         rename(link.c_str(), (folder + "/" + name).c_str()) == 0;
}

// One way a program writes a new sheet `png` at gfx.png in the editor's folder, while
// the views show the sheet of colour `shown`; false when a step fails or, between two
// steps, the editor does not keep showing that sheet. `console` is what it prints.
struct SheetWriteCase {
  const char *description;
  std::function<bool(EditorRun &run, const std::string &png, Colour shown, Colour next)> write;
  std::string console;
};

// The path of the sheet in the editor's folder.
std::string gfx(const EditorRun &run) { return run.folder + "/gfx.png"; }

const SheetWriteCase SHEET_WRITES[] = {
    {"written in place, as cp does",
     [](EditorRun &run, const std::string &png, Colour, Colour) {
       return write_through(gfx(run), O_CREAT | O_TRUNC, png);
     },
     ""},
    {"emptied, then written",
     [](EditorRun &run, const std::string &png, Colour, Colour) {
       return write_through(gfx(run), O_TRUNC, "") && write_through(gfx(run), O_APPEND, png);
     },
     ""},
    {"a temporary file renamed over it, as image editors and git do",
     [](EditorRun &run, const std::string &png, Colour, Colour) {
       const std::string temp = run.folder + "/.gfx.png.swp";
       write_file(temp, png);
       return rename(temp.c_str(), gfx(run).c_str()) == 0;
     },
     ""},
    {"half written and closed, the rest after the editor looked",
     [](EditorRun &run, const std::string &png, Colour shown, Colour next) {
       const size_t from = run.output.size();
       return write_through(gfx(run), O_TRUNC, png.substr(0, png.size() / 2)) &&
              wait_for_output(run, NOT_WHOLE, from) && views_show(run, shown, next) &&
              write_through(gfx(run), O_APPEND, png.substr(png.size() / 2));
     },
     NOT_WHOLE},
    {"half written, a pause, the rest, in one open",
     [](EditorRun &run, const std::string &png, Colour shown, Colour next) {
       int fd = open(gfx(run).c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
       const size_t half = png.size() / 2;
       bool ok = fd >= 0 && write(fd, png.data(), half) == static_cast<ssize_t>(half);
       // The writer's own pause, longer than the editor's settling: the stimulus, not a
       // wait for the editor.
       std::this_thread::sleep_for(std::chrono::milliseconds(500));
       ok = ok && views_show(run, shown, next) &&
            write(fd, png.data() + half, png.size() - half) ==
                static_cast<ssize_t>(png.size() - half);
       return close(fd) == 0 && ok;
     },
     ""},
    {"removed, then made again",
     [](EditorRun &run, const std::string &png, Colour shown, Colour next) {
       const size_t from = run.output.size();
       return unlink(gfx(run).c_str()) == 0 && wait_for_output(run, REMOVED, from) &&
              views_show(run, shown, next) && write_through(gfx(run), O_CREAT | O_EXCL, png);
     },
     REMOVED},
    {"made a link to another file",
     [](EditorRun &run, const std::string &png, Colour, Colour) {
       write_file(run.folder + "/art-1.png", png);
       return link_over(run.folder, "gfx.png", "art-1.png");
     },
     ""},
    {"the link switched to another file",
     [](EditorRun &run, const std::string &png, Colour, Colour) {
       write_file(run.folder + "/art-2.png", png);
       return link_over(run.folder, "gfx.png", "art-2.png");
     },
     ""},
};

// Starts the editor on FLOW_SCENERY, a red sheet and the sky level `level.txt` named on
// its command line, and waits until the views show the sheet.
bool start_on_level(EditorRun &run, const std::string &level) {
  const std::string &folder = scratch_folder(run);
  write_file(folder + "/gfx.png", sheet_png(RED));
  return write_text_file(folder, "Scenery.txt", FLOW_SCENERY) &&
         write_text_file(folder, "level.txt", level) && launch_editor(run, folder, {"level.txt"}) &&
         wait_for_output(run, flow_open_console("level.txt", level)) &&
         wait_for_editor_window(run) != 0 && wait_for_first_frame(run.window) &&
         rest_pointer(run) && wait_for_views(run, RED, BLUE);
}

const std::string START_CONSOLE = "Loading in engine settings....\n";

}  // namespace

// However a program writes the new sheet, the views show it once it is whole, and not
// before: a file cut short, or gone, keeps the sheet in use with one console line.
TEST(CommandsLiveReload, AWholeNewSheetReplacesTheOneShown) {
  EditorRun run;
  const std::string level = map_text(30, 17, {});
  ASSERT_TRUE(start_on_level(run, level));
  std::string console = START_CONSOLE + flow_open_console("level.txt", level);
  Colour shown = RED;
  for (const SheetWriteCase &c : SHEET_WRITES) {
    SCOPED_TRACE(c.description);
    const Colour next = shown.r == RED.r ? BLUE : RED;
    ASSERT_TRUE(c.write(run, sheet_png(next), shown, next));
    ASSERT_TRUE(wait_for_views(run, next, shown));
    console += c.console;
    shown = next;
  }
  ASSERT_TRUE(close_window(run.window));
  EXPECT_EQ(wait_for_exit(run), 0);
  EXPECT_EQ(run.output, console);
}

namespace {

// Another program writes `text` over level.txt in the editor's folder, as a script does:
// a new file renamed over it.
void rewrite_level(EditorRun &run, const std::string &text) {
  const std::string temp = run.folder + "/.level.txt.new";
  write_file(temp, text);
  ASSERT_EQ(rename(temp.c_str(), (run.folder + "/level.txt").c_str()), 0);
}

}  // namespace

// With nothing unsaved the level is read again at once, as Open reads it (its lines, the
// larger-file alert); this editor's own Save is no outside change.
TEST(CommandsLiveReload, ALevelChangedOnDiskIsReadAgainWhenNothingIsUnsaved) {
  EditorRun run;
  const std::string level = map_text(30, 17, {});
  ASSERT_TRUE(start_on_level(run, level));
  std::string console = START_CONSOLE + flow_open_console("level.txt", level);
  const std::string path = run.folder + "/level.txt";

  const std::string coin = map_text(30, 17, {{2, 2, 'o'}});
  size_t from = run.output.size();
  rewrite_level(run, coin);
  ASSERT_TRUE(wait_for_output(run, "Loaded map\n", from));
  console += flow_open_console("level.txt", coin);
  // Read as the file's level, and as what the file holds now: Save writes it with no
  // question.
  ASSERT_TRUE(paint_cell(run, 1, 1, 2, "Setting tile 1,1 '#'\n"));
  console += "Setting tile 1,1 '#'\n";
  ASSERT_TRUE(press_keys(run.window, "ctrl+s"));
  ASSERT_TRUE(wait_for_file(path, map_text(30, 17, {{1, 1, '#'}, {2, 2, 'o'}})));

  const std::string big = map_text(40, 20, {{0, 0, 'o'}});
  from = run.output.size();
  rewrite_level(run, big);
  ASSERT_TRUE(close_alert_showing(
      run, naming("", path, " holds 40 columns and 20 rows") +
               "\nThe editor shows and saves only its top-left 30 x 17 cells."));
  console += flow_open_console("level.txt", big);
  EXPECT_FALSE(new_asks_first(run));
  ASSERT_TRUE(close_window(run.window));
  EXPECT_EQ(wait_for_exit(run), 0);
  EXPECT_EQ(run.output, console);
}

// With unsaved changes the question comes at once: Escape and Enter keep them, and a
// later Save asks before it writes over the outside change; "Reload" reads the file.
// A level removed changes nothing: the next Save writes it again.
TEST(CommandsLiveReload, ALevelChangedOnDiskWithUnsavedChangesAsksFirst) {
  EditorRun run;
  const std::string level = map_text(30, 17, {});
  ASSERT_TRUE(start_on_level(run, level));
  const std::string path = run.folder + "/level.txt";
  ASSERT_TRUE(paint_cell(run, 1, 1, 2, "Setting tile 1,1 '#'\n"));

  for (const char *key : {"Escape", "Return"}) {
    SCOPED_TRACE(key);
    rewrite_level(run, map_text(30, 17, {{2, 2, 'o'}}));
    unsigned long question = changed_by_another_program_asks(run, path);
    ASSERT_NE(question, 0ul);
    ASSERT_TRUE(press_keys(question, key) && wait_for_window_gone(question));
    EXPECT_TRUE(new_asks_first(run)) << "the unsaved changes went";
  }
  ASSERT_TRUE(press_keys(run.window, "ctrl+s"));
  const ShownDialog overwrite = changed_on_disk_question(path);
  unsigned long question = next_dialog(run);
  ASSERT_TRUE(question != 0 && dialog_shows(question, overwrite.pixels));
  ASSERT_TRUE(press_keys(question, "Escape") && wait_for_window_gone(question));

  const std::string coin = map_text(30, 17, {{3, 3, 'o'}});
  rewrite_level(run, coin);
  question = changed_by_another_program_asks(run, path);
  ASSERT_NE(question, 0ul);
  size_t from = run.output.size();
  ASSERT_TRUE(click_answer(question, changed_by_another_program_question(path), "Reload"));
  ASSERT_TRUE(wait_for_output(run, "Loaded map\n", from));
  EXPECT_EQ(run.output.substr(from), flow_open_console("level.txt", coin));
  EXPECT_FALSE(new_asks_first(run)) << "the level read again counts as changed";

  ASSERT_TRUE(paint_cell(run, 4, 4, 2, "Setting tile 4,4 '#'\n"));
  ASSERT_EQ(unlink(path.c_str()), 0);
  ASSERT_TRUE(press_keys(run.window, "ctrl+s"));
  EXPECT_TRUE(wait_for_file(path, map_text(30, 17, {{3, 3, 'o'}, {4, 4, '#'}})));
  ASSERT_TRUE(close_window(run.window));
  EXPECT_EQ(wait_for_exit(run), 0);
}

namespace {

// How often process `pid` has gone to sleep on its own; -1 when it cannot be told.
long voluntary_switches(pid_t pid) {
  std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
  size_t at = status.find("voluntary_ctxt_switches:");
  return at == std::string::npos ? -1 : atol(status.c_str() + at + 24);
}

// Waits until process `pid` has slept through half a second without waking.
bool wait_until_asleep(pid_t pid) {
  long before = -2;
  auto since = std::chrono::steady_clock::now();
  return wait_until([&] {
    long now = voluntary_switches(pid);
    auto time = std::chrono::steady_clock::now();
    if (now != before) {
      before = now;
      since = time;
    }
    return now >= 0 && time - since >= std::chrono::milliseconds(500);
  });
}

}  // namespace

// An editor with nothing unsaved, watching its folder and the level's, makes no system
// call while nothing changes: strace, attached for 10 s, sees only the one wait for an
// event that was already under way.
TEST(CommandsLiveReload, AnIdleEditorMakesNoSystemCall) {
  EditorRun run;
  ASSERT_TRUE(start_on_level(run, map_text(30, 17, {})));
  ASSERT_TRUE(park_pointer(run.window));
  ASSERT_TRUE(wait_until_asleep(run.pid));
  // Outside the folders the editor watches: the trace's own writes would wake it.
  TestFolder elsewhere;
  const std::string trace = elsewhere.path + "/idle-trace";
  const std::string command = "timeout -s INT 10 strace -f -qq -p " + std::to_string(run.pid) +
                              " -o '" + trace + "'";
  ASSERT_EQ(system(command.c_str()) >> 8, 124) << command;  // timeout's status: it ran out
  std::vector<std::string> calls;
  std::istringstream lines(read_file(trace));
  for (std::string line; std::getline(lines, line);)
    if (line.find("<detached ...>") == std::string::npos) calls.push_back(line);
  EXPECT_EQ(calls, std::vector<std::string>{}) << read_file(trace);
  EXPECT_NE(read_file(trace).find("<detached ...>"), std::string::npos)
      << "strace saw no wait under way:\n" << read_file(trace);
  ASSERT_TRUE(close_window(run.window));
  EXPECT_EQ(wait_for_exit(run), 0);
}

namespace {

// Block colours of the catalogue cases' sheets: ground (column 0) red, coin (column 1)
// blue, column 3 yellow, every other block grey.
const Colour YELLOW = {200, 200, 40}, GREY = {120, 120, 120};

// A sheet of `rows` block rows, each block in its colour above, as PNG bytes.
std::string block_sheet_png(int rows) {
  const int width = 512, height = 17 * rows;
  std::vector<unsigned char> pixels;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      const int column = x / 17, row = y / 17;
      const Colour c = row != 0         ? GREY
                       : column == 0   ? RED
                       : column == 1   ? BLUE
                       : column == 3   ? YELLOW
                                       : GREY;
      pixels.insert(pixels.end(), {c.r, c.g, c.b});
    }
  std::string png, error;
  EXPECT_TRUE(encode_png(pixels.data(), width, height, 3, png, error)) << error;
  return png;
}

// FLOW_SCENERY with `from` replaced by `to`.
std::string flow_scenery_with(const std::string &from, const std::string &to) {
  std::string text = FLOW_SCENERY;
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

const std::string COIN_SECTION =
    "[Coin]\nShortForm = o\nType = Coin\nOver = 1\nDown = 0\nWidth = 0\nHeight = 0\n";
const std::string CATALOGUE_LINE = "Loading in engine settings....\n";
const std::string HISTORY_CLEARED = "Scenery.txt changed: the undo history was cleared\n";
const char *const COINS_LOST =
    "Scenery.txt changed: no tile has 'o' any more.\n"
    "2 cells of the level (the first at column 2, row 2) would be read as empty.\n"
    "Keeping the old tiles goes on with them until Scenery.txt changes again.";

// A change of the game folder under a level of ground at (1, 1) and coins at (2, 2) and,
// painted since it was opened, at (5, 5), with the start point at (7, 7) and the coin
// selected.
struct CatalogueChangeCase {
  const char *description;
  const char *file;             // the file changed in the game folder
  std::string text;             // what it holds now
  const char *question;         // the question asked first, or null
  const char *answer;           // the answer given: a key, or a button's label
  std::string console;          // the lines printed from the change on
  char painted;                 // what the left button paints afterwards
  std::vector<PaintedCell> saved;  // what Save writes then, (6, 6) besides
  Colour coinCell, skyCell;     // what map cells (2, 2) and (0, 0) show
};

const Colour OUTSIDE = {OUTSIDE_SHEET_COLOUR.r, OUTSIDE_SHEET_COLOUR.g, OUTSIDE_SHEET_COLOUR.b};
const std::vector<PaintedCell> ALL_KEPT = {{1, 1, '#'}, {2, 2, 'o'}, {5, 5, 'o'}, {7, 7, 'M'}};
// The middle of the palette's "Start" button.
const int START_BUTTON_X = 660, START_BUTTON_Y = 190;

const CatalogueChangeCase CATALOGUE_CHANGES[] = {
    {"a section added at the top: every entry moves, every character stays", "Scenery.txt",
     "[Brick]\nShortForm = b\nType = SolidGround\nOver = 3\nDown = 0\nWidth = 0\nHeight = 0\n" +
         std::string(FLOW_SCENERY),
     nullptr, nullptr, CATALOGUE_LINE + HISTORY_CLEARED, 'o', ALL_KEPT, BLUE, GREY},
    {"a character changed that cells use: asked, Enter keeps the old tiles", "Scenery.txt",
     flow_scenery_with("ShortForm = o", "ShortForm = c"), COINS_LOST, "Return", CATALOGUE_LINE,
     'o', ALL_KEPT, BLUE, GREY},
    {"a section removed that cells use: asked, Reload empties them", "Scenery.txt",
     flow_scenery_with(COIN_SECTION, ""), COINS_LOST, "Reload", CATALOGUE_LINE + HISTORY_CLEARED,
     '.', {{1, 1, '#'}, {7, 7, 'M'}}, GREY, GREY},
    {"a tile's picture moved on the sheet", "Scenery.txt",
     flow_scenery_with("Over = 1", "Over = 3"), nullptr, nullptr, CATALOGUE_LINE + HISTORY_CLEARED,
     'o', ALL_KEPT, YELLOW, GREY},
    {"the sheet made smaller than a tile's position", "gfx.png", block_sheet_png(1), nullptr,
     nullptr, "", 'o', ALL_KEPT, BLUE, OUTSIDE},
};

bool cell_shows(EditorRun &run, int column, int row, Colour c) {
  return wait_until([&] {
    return rectangle_holds(run, VIEW_LEFT + column * 16 + 8, VIEW_TOP + row * 16 + 8, 1, 1, c);
  });
}

}  // namespace

// A catalogue change while the editor runs keeps every cell's character, and the
// selected tile by its character; only cells whose character no tile has any more are
// asked about, and keeping the old tiles keeps everything as it was.
TEST(CommandsLiveReload, ACatalogueChangeKeepsEveryCellsCharacter) {
  for (const CatalogueChangeCase &c : CATALOGUE_CHANGES) {
    SCOPED_TRACE(c.description);
    EditorRun run;
    const std::string &folder = scratch_folder(run);
    const std::string level = map_text(30, 17, {{1, 1, '#'}, {2, 2, 'o'}});
    write_file(folder + "/gfx.png", block_sheet_png(10));
    ASSERT_TRUE(write_text_file(folder, "Scenery.txt", FLOW_SCENERY));
    ASSERT_TRUE(write_text_file(folder, "level.txt", level));
    ASSERT_TRUE(launch_editor(run, folder, {"level.txt"}));
    ASSERT_TRUE(wait_for_output(run, flow_open_console("level.txt", level)));
    ASSERT_TRUE(wait_for_editor_window(run) != 0 && wait_for_first_frame(run.window));
    // The start point, which a level file's reader reads as an empty place, painted too.
    ASSERT_TRUE(click(run.window, START_BUTTON_X, START_BUTTON_Y));
    ASSERT_TRUE(paint_cell(run, 7, 7, 1, "Setting tile 7,7 'M'\n"));
    ASSERT_TRUE(select_entry(run, COIN_ENTRY));
    ASSERT_TRUE(paint_cell(run, 5, 5, 1, "Setting tile 5,5 'o'\n"));
    ASSERT_TRUE(rest_pointer(run));

    const size_t from = run.output.size();
    const std::string temp = folder + "/.changed";
    write_file(temp, c.text);
    ASSERT_EQ(rename(temp.c_str(), (folder + "/" + c.file).c_str()), 0);
    ASSERT_TRUE(wait_for_output(run, c.console.substr(0, c.console.find('\n') + 1), from));
    if (c.question) {
      unsigned long question = next_dialog(run);
      const ShownDialog shown = question_showing(c.question, nullptr, "Keep the old tiles", "Reload");
      ASSERT_TRUE(question != 0 && dialog_shows(question, shown.pixels));
      ASSERT_TRUE(strcmp(c.answer, "Return") == 0
                      ? press_keys(question, c.answer) && wait_for_window_gone(question)
                      : click_answer(question, shown, c.answer));
    }
    EXPECT_TRUE(cell_shows(run, 2, 2, c.coinCell)) << "the coin's cell";
    EXPECT_TRUE(cell_shows(run, 0, 0, c.skyCell)) << "a sky cell";
    const std::string line = std::string("Setting tile 6,6 '") + c.painted + "'\n";
    ASSERT_TRUE(paint_cell(run, 6, 6, 1, line));
    EXPECT_EQ(run.output.substr(from), c.console + line);
    ASSERT_TRUE(press_keys(run.window, "ctrl+s"));
    std::vector<PaintedCell> saved = c.saved;
    saved.push_back({6, 6, c.painted});
    EXPECT_TRUE(wait_for_file(folder + "/level.txt", map_text(30, 17, saved)));
    ASSERT_TRUE(close_window(run.window));
    EXPECT_EQ(wait_for_exit(run), 0);
  }
}

// A catalogue read again while the level has unsaved changes is the recovery file's
// too: killed after it, the editor started again under the new catalogue recovers every
// cell with its character, those painted before the change and after it.
TEST(CommandsLiveReload, TheRecoveryFileFollowsAReloadedCatalogue) {
  TestFolder folder;
  const std::string level = map_text(30, 17, {{1, 1, '#'}, {2, 2, 'o'}});
  ASSERT_TRUE(write_text_file(folder.path, "level.txt", level));
  const std::string brickFirst = CATALOGUE_CHANGES[0].text;
  {
    EditorRun run;
    ASSERT_TRUE(write_text_file(folder.path, "Scenery.txt", FLOW_SCENERY));
    ASSERT_TRUE(launch_editor(run, folder.path, {"level.txt"}));
    ASSERT_TRUE(wait_for_output(run, flow_open_console("level.txt", level)));
    ASSERT_TRUE(wait_for_editor_window(run) != 0 && wait_for_first_frame(run.window));
    ASSERT_TRUE(select_entry(run, COIN_ENTRY));
    ASSERT_TRUE(paint_cell(run, 5, 5, 1, "Setting tile 5,5 'o'\n"));
    ASSERT_TRUE(rest_pointer(run));
    const size_t from = run.output.size();
    ASSERT_TRUE(write_text_file(folder.path, ".new", brickFirst));
    ASSERT_EQ(rename((folder.path + "/.new").c_str(), (folder.path + "/Scenery.txt").c_str()), 0);
    ASSERT_TRUE(wait_for_output(run, CATALOGUE_LINE + HISTORY_CLEARED, from));
    ASSERT_TRUE(paint_cell(run, 6, 6, 1, "Setting tile 6,6 'o'\n"));
    ASSERT_EQ(kill(run.pid, SIGKILL), 0);
    EXPECT_EQ(wait_for_exit(run), 128 + SIGKILL);
  }
  EditorRun run;
  ASSERT_TRUE(launch_editor(run, folder.path));
  ASSERT_TRUE(wait_for_editor_window(run) != 0 && wait_for_first_frame(run.window));
  unsigned long question = next_dialog(run);
  ASSERT_TRUE(question != 0 && press_keys(question, "Return") && wait_for_window_gone(question));
  ASSERT_TRUE(rest_pointer(run) && press_keys(run.window, "ctrl+a"));
  ASSERT_TRUE(answer_chooser(run, "Save As Level", "out.txt"));
  EXPECT_TRUE(wait_for_file(folder.path + "/out.txt",
                            map_text(30, 17, {{1, 1, '#'}, {2, 2, 'o'}, {5, 5, 'o'}, {6, 6, 'o'}})));
  ASSERT_TRUE(close_window(run.window) && let_changes_go(run));
  EXPECT_EQ(wait_for_exit(run), 0);
}
