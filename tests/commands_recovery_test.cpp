// Recovery of unsaved work in the real editor: killed at random moments, the next start
// in its folder gives back every paint the view showed; two editors in one folder keep
// a file each and never offer a running one's; a damaged file is set aside and the start
// goes on; a Save, or changes let go, take the file away.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "app/recovery_list.h"
#include "tests/commands_flow.h"
#include "tests/commands_recovery.h"

namespace {

// Whether `text` is the map after the first `count` paints of `paints`, for a count
// from `least` on.
bool is_a_prefix(const std::string &text, const std::vector<PaintedCell> &paints, size_t least) {
  for (size_t count = least; count <= paints.size(); count++)
    if (text == map_text(30, 17, std::vector<PaintedCell>(paints.begin(), paints.begin() + count)))
      return true;
  return false;
}

// Starts the editor in `folder`, recovers the one file it offers (Enter) and saves the
// level as "out.txt" there.
bool recover_and_save_as(EditorRun &run, const std::string &folder) {
  if (!start_flow_editor(run, folder)) return false;
  unsigned long question = next_dialog(run);
  return question != 0 && press_keys(question, "Return") && wait_for_window_gone(question) &&
         rest_pointer(run) && press_keys(run.window, "ctrl+a") &&
         answer_chooser(run, "Save As Level", "out.txt");
}

size_t lines_beginning(const std::string &output, const std::string &start) {
  size_t n = 0;
  for (size_t at = output.find(start); at != std::string::npos; at = output.find(start, at + 1))
    n++;
  return n;
}

}  // namespace

// SIGKILL after a random number of paints, at once after the last click or once its line
// is out; then the map recovered holds every paint whose line had come out, and at most
// the paints clicked. Save takes the recovery file away.
TEST(CommandsRecovery, AKillAtAnyMomentLosesNoPaintTheViewShowed) {
  const unsigned seed = static_cast<unsigned>(time(nullptr));
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  for (int round = 0; round < 4; round++) {
    SCOPED_TRACE("round " + std::to_string(round));
    TestFolder folder;
    std::vector<PaintedCell> paints;
    size_t shown;
    {
      EditorRun run;
      ASSERT_TRUE(start_flow_editor(run, folder.path));
      ASSERT_TRUE(new_map(run, "30", "17", false));
      ASSERT_TRUE(select_entry(run, COIN_ENTRY));
      const int count = std::uniform_int_distribution<int>(1, 12)(random);
      const bool waitForLast = round % 2 == 1;
      for (int i = 0; i < count; i++) {
        const int column = random() % 30, row = random() % 17;
        const bool coin = random() % 2;
        ASSERT_TRUE(click(run.window, cell_x(column), cell_y(row), coin ? 1 : 2));
        paints.push_back({column, row, coin ? 'o' : '#'});
      }
      if (waitForLast) {
        ASSERT_TRUE(wait_until([&] {
          wait_for_output(run, "\n", run.output.size(), 20);
          return lines_beginning(run.output, "Setting tile") == paints.size();
        }));
      }
      ASSERT_EQ(kill(run.pid, SIGKILL), 0);
      EXPECT_EQ(wait_for_exit(run), 128 + SIGKILL);
      shown = lines_beginning(run.output, "Setting tile");
    }
    ASSERT_EQ(recovery_files(folder.path).size(), 1u);

    EditorRun run;
    ASSERT_TRUE(recover_and_save_as(run, folder.path));
    const std::string out = folder.path + "/out.txt";
    ASSERT_TRUE(wait_until([&] { return !read_file(out).empty(); }));
    EXPECT_TRUE(is_a_prefix(read_file(out), paints, shown))
        << shown << " of " << paints.size() << " paints shown; recovered:\n" << read_file(out);
    // Recovered, the level counts as unsaved; its own file replaced the old one, and
    // a Save takes that away.
    EXPECT_EQ(recovery_files(folder.path).size(), 1u);
    ASSERT_TRUE(press_keys(run.window, "ctrl+s"));
    EXPECT_TRUE(wait_until([&] { return recovery_files(folder.path).empty(); }));
    ASSERT_TRUE(close_window(run.window));
    EXPECT_EQ(wait_for_exit(run), 0);
  }
}

namespace {

// The editor's children that are alive (processes of their own, not threads).
std::vector<pid_t> children_of(pid_t pid) {
  const std::string path =
      "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
  std::istringstream listed(read_file(path));
  std::vector<pid_t> found;
  for (pid_t child; listed >> child;) found.push_back(child);
  return found;
}

// The editor's first children, looked for without a pause: a snapshot's writer may live
// for a few milliseconds only. None within 20 seconds: empty.
std::vector<pid_t> wait_for_children(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::vector<pid_t> found;
  while (found.empty() && std::chrono::steady_clock::now() < deadline) found = children_of(pid);
  return found;
}

// A recovery file of a 4096 x 4096 level under FLOW_SCENERY, as a killed editor leaves
// it in the store for `folder`: its snapshot holds runs of 64 cells of sky, ground and
// coins in every row (some MiB, so that writing a fresh one takes a while), and its
// journal of single coins outgrows the snapshot's room, so that the editor that
// recovers it starts a new snapshot at once. `map` gets the level's text.
void plant_large_recovery_file(const std::string &folder, std::string *map) {
  FILE *scenery = fmemopen(const_cast<char *>(FLOW_SCENERY), strlen(FLOW_SCENERY), "r");
  ASSERT_NE(scenery, nullptr);
  tileCatalogue = TileCatalogue();
  parse_scenery(scenery);
  fclose(scenery);
  const int size = 4096, entries[] = {0, 2, COIN_ENTRY};
  ASSERT_TRUE(create_level(size, size));
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size; x++) place_tile(x, y, entries[(x / 64 + y) % 3]);
  std::string bytes;
  append_recovery_snapshot(RecoveryTexts{}, &bytes);
  const size_t snapshot = bytes.size();
  for (int k = 0; bytes.size() - snapshot <= std::max<size_t>(snapshot, RECOVERY_JOURNAL_SLACK);
       k++) {
    place_tile(k % size, k / size, COIN_ENTRY);
    append_recovery_cells({k % size, k / size, 1, 1}, &bytes);
  }
  map->clear();
  for (int y = 0; y < size; y++) {
    for (int x = 0; x < size; x++) map->push_back(level_character(levelMap.entryGrid[y * size + x]));
    map->push_back('\n');
  }
  const std::string store = make_store_folder(folder);
  ASSERT_FALSE(store.empty());
  const std::string path = store + "/" + RECOVERY_FILE_PREFIX + "planted";
  write_file(path, bytes);
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
}

}  // namespace

// SIGKILL while the editor writes a fresh snapshot of a large map: the writer is held
// mid-way (SIGSTOP) while paints go on, then the editor is killed. The next start gives
// back the level with every paint shown, and the writer ended with its editor.
TEST(CommandsRecovery, AKillDuringTheSnapshotOfALargeMapLosesNoPaint) {
  TestFolder folder;
  std::string map;
  plant_large_recovery_file(folder.path, &map);
  ASSERT_EQ(recovery_files(folder.path).size(), 1u);
  {
    EditorRun run;
    ASSERT_TRUE(start_flow_editor(run, folder.path));
    unsigned long question = next_dialog(run);
    ASSERT_TRUE(question != 0 && press_keys(question, "Return"));
    const std::vector<pid_t> writers = wait_for_children(run.pid);
    ASSERT_EQ(writers.size(), 1u) << "no snapshot writer was seen";
    ASSERT_EQ(kill(writers[0], SIGSTOP), 0);
    ASSERT_TRUE(wait_for_window_gone(question) && rest_pointer(run));
    // Ground where the journal left coins, and where the snapshot holds sky or coins.
    const PaintedCell paints[] = {{1, 0, '#'}, {5, 3, '#'}, {29, 16, '#'}};
    for (const PaintedCell &p : paints) {
      const std::string line = "Setting tile " + std::to_string(p.column) + "," +
                               std::to_string(p.row) + " '#'\n";
      ASSERT_TRUE(paint_cell(run, p.column, p.row, 2, line));
      map[p.row * (4096 + 1) + p.column] = '#';
    }
    ASSERT_EQ(kill(run.pid, SIGKILL), 0);
    EXPECT_EQ(wait_for_exit(run), 128 + SIGKILL);
    // Held, it may not have come as far as asking to die with its editor; let go, it
    // sees its editor gone.
    kill(writers[0], SIGCONT);
    EXPECT_TRUE(wait_until([&] { return process_ended(writers[0]); }));
  }
  EditorRun run;
  ASSERT_TRUE(recover_and_save_as(run, folder.path));
  EXPECT_TRUE(wait_for_file(folder.path + "/out.txt", map));
  ASSERT_TRUE(press_keys(run.window, "ctrl+s"));
  EXPECT_TRUE(wait_until([&] { return recovery_files(folder.path).empty(); }));
  ASSERT_TRUE(close_window(run.window));
  EXPECT_EQ(wait_for_exit(run), 0);
}

// Two editors in one folder keep a file each, and neither start offers the other's
// while it runs; both killed, the next start lists both. Recover takes one and keeps
// the other, which the start after asks about alone; Discard and "Don't Save" take
// theirs away.
TEST(CommandsRecovery, TwoEditorsInOneFolderKeepAFileEach) {
  TestFolder folder;
  const std::vector<std::vector<PaintedCell>> levels = {{{1, 1, '#'}}, {{2, 2, '#'}, {3, 2, '#'}}};
  {
    EditorRun first, second;
    ASSERT_TRUE(start_flow_editor(first, folder.path));
    ASSERT_TRUE(new_map(first, "30", "17", false));
    ASSERT_TRUE(paint_cell(first, 1, 1, 2, "Setting tile 1,1 '#'\n"));
    ASSERT_TRUE(wait_until([&] { return recovery_files(folder.path).size() == 1; }));
    // The running editor's file is not offered: New's width prompt is the first dialog.
    ASSERT_TRUE(start_flow_editor(second, folder.path));
    ASSERT_TRUE(new_map(second, "30", "17", false));
    ASSERT_TRUE(paint_cell(second, 2, 2, 2, "Setting tile 2,2 '#'\n"));
    ASSERT_TRUE(paint_cell(second, 3, 2, 2, "Setting tile 3,2 '#'\n"));
    ASSERT_TRUE(wait_until([&] { return recovery_files(folder.path).size() == 2; }));
    ASSERT_EQ(kill(first.pid, SIGKILL), 0);
    ASSERT_EQ(kill(second.pid, SIGKILL), 0);
    EXPECT_EQ(wait_for_exit(first), 128 + SIGKILL);
    EXPECT_EQ(wait_for_exit(second), 128 + SIGKILL);
  }
  const std::vector<std::string> left = recovery_files(folder.path);
  ASSERT_EQ(left.size(), 2u);

  std::string kept;
  {
    EditorRun run;
    ASSERT_TRUE(start_flow_editor(run, folder.path));
    // Both in one list: the second row recovered, the first kept.
    const unsigned long list = next_dialog(run);
    ASSERT_TRUE(list != 0 && window_title(list) == RECOVERY_LIST_TITLE);
    ASSERT_TRUE(press_keys(list, "Down Return") && wait_for_window_gone(list));
    ASSERT_TRUE(rest_pointer(run) && press_keys(run.window, "ctrl+a"));
    ASSERT_TRUE(answer_chooser(run, "Save As Level", "out.txt"));
    const std::string out = folder.path + "/out.txt";
    ASSERT_TRUE(wait_until([&] { return !read_file(out).empty(); }));
    const std::string text = read_file(out);
    const bool secondRecovered = text == map_text(30, 17, levels[1]);
    EXPECT_TRUE(secondRecovered || text == map_text(30, 17, levels[0])) << text;
    // The file offered first (in name order) was kept; the recovered one is this
    // editor's own now, and goes with "Don't Save".
    kept = left[0];
    EXPECT_EQ(recovery_files(folder.path).size(), 2u);
    EXPECT_EQ(recovery_files(folder.path)[0] == kept || recovery_files(folder.path)[1] == kept, true);
    ASSERT_TRUE(close_window(run.window) && let_changes_go(run));
    EXPECT_EQ(wait_for_exit(run), 0);
    EXPECT_EQ(recovery_files(folder.path), std::vector<std::string>{kept});
  }

  // The kept file at the next start: the question names what it holds and where it
  // lies; Discard.
  const ShownDialog shown =
      recovery_question(folder.path, kept, "", "");
  EditorRun run;
  ASSERT_TRUE(start_flow_editor(run, folder.path));
  unsigned long question = next_dialog(run);
  ASSERT_TRUE(question != 0 && dialog_shows(question, shown.pixels));
  ASSERT_TRUE(click_answer(question, shown, "Discard"));
  EXPECT_TRUE(wait_until([&] { return recovery_files(folder.path).empty(); }));
  EXPECT_FALSE(new_asks_first(run)) << "a discarded level was loaded";
  ASSERT_TRUE(close_window(run.window));
  EXPECT_EQ(wait_for_exit(run), 0);
}

// Three editors killed in one folder: the next start lists their files in one window,
// and Return recovers the first row; the recovered level is kept in its own file alone,
// so the start after lists exactly the two others, where the second row is discarded
// and Later keeps the first for the start after that, which asks about it alone.
TEST(CommandsRecovery, ThreeFilesAreListedOnceAndTheKeptOnesListedNextTime) {
  TestFolder folder;
  const std::vector<std::vector<PaintedCell>> levels = {
      {{1, 1, '#'}}, {{2, 2, '#'}, {3, 2, '#'}}, {{4, 4, '#'}}};
  std::map<std::string, std::string> levelOf;  // each file's name, and its map's text
  {
    EditorRun runs[3];
    for (size_t i = 0; i < levels.size(); i++) {
      ASSERT_TRUE(start_flow_editor(runs[i], folder.path));
      ASSERT_TRUE(new_map(runs[i], "30", "17", false));
      for (const PaintedCell &cell : levels[i])
        ASSERT_TRUE(paint_cell(runs[i], cell.column, cell.row, 2,
                               "Setting tile " + std::to_string(cell.column) + "," +
                                   std::to_string(cell.row) + " '#'\n"));
      ASSERT_TRUE(wait_until([&] { return recovery_files(folder.path).size() == i + 1; }));
      for (const std::string &name : recovery_files(folder.path))
        if (!levelOf.count(name)) levelOf[name] = map_text(30, 17, levels[i]);
    }
    for (EditorRun &run : runs) {
      ASSERT_EQ(kill(run.pid, SIGKILL), 0);
      EXPECT_EQ(wait_for_exit(run), 128 + SIGKILL);
    }
  }
  const std::vector<std::string> planted = recovery_files(folder.path);
  ASSERT_EQ(planted.size(), 3u);
  const std::vector<std::string> kept = {planted[1], planted[2]};

  int threeRowsHigh = 0, width;
  {
    EditorRun run;
    ASSERT_TRUE(start_flow_editor(run, folder.path));
    const unsigned long list = next_dialog(run);
    ASSERT_TRUE(list != 0 && window_title(list) == RECOVERY_LIST_TITLE);
    ASSERT_TRUE(window_size(list, &width, &threeRowsHigh));
    ASSERT_TRUE(press_keys(list, "Return") && wait_for_window_gone(list));
    // No second question: the next dialog is New's about the recovered level.
    EXPECT_TRUE(new_asks_first(run));
    ASSERT_TRUE(press_keys(run.window, "ctrl+a"));
    ASSERT_TRUE(answer_chooser(run, "Save As Level", "out.txt"));
    EXPECT_TRUE(wait_for_file(folder.path + "/out.txt", levelOf[planted[0]]));
    // The recovered level's own file took its file's place; once saved, it has none,
    // and the two others are kept.
    EXPECT_EQ(recovery_files(folder.path).size(), 3u);
    ASSERT_TRUE(press_keys(run.window, "ctrl+s"));
    EXPECT_TRUE(wait_until([&] { return recovery_files(folder.path) == kept; }));
    ASSERT_TRUE(close_window(run.window));
    EXPECT_EQ(wait_for_exit(run), 0);
  }
  {
    EditorRun run;
    ASSERT_TRUE(start_flow_editor(run, folder.path));
    const unsigned long list = next_dialog(run);
    int twoRowsHigh;
    ASSERT_TRUE(list != 0 && window_title(list) == RECOVERY_LIST_TITLE);
    ASSERT_TRUE(window_size(list, &width, &twoRowsHigh));
    EXPECT_LT(twoRowsHigh, threeRowsHigh);
    // Delete discards the second row and leaves the first listed, which Escape keeps.
    ASSERT_TRUE(press_keys(list, "Down Delete Escape") && wait_for_window_gone(list));
    EXPECT_EQ(recovery_files(folder.path), std::vector<std::string>{kept[0]});
    EXPECT_FALSE(new_asks_first(run)) << "a level was recovered";
    ASSERT_TRUE(close_window(run.window));
    EXPECT_EQ(wait_for_exit(run), 0);
  }
  const ShownDialog shown = recovery_question(folder.path, kept[0], "", "");
  EditorRun run;
  ASSERT_TRUE(start_flow_editor(run, folder.path));
  const unsigned long question = next_dialog(run);
  ASSERT_TRUE(question != 0 && dialog_shows(question, shown.pixels));
  ASSERT_TRUE(press_keys(question, "Escape") && wait_for_window_gone(question));
  EXPECT_EQ(recovery_files(folder.path), std::vector<std::string>{kept[0]});
  ASSERT_TRUE(close_window(run.window));
  EXPECT_EQ(wait_for_exit(run), 0);
}

// A file that is no recovery file, and one cut inside its snapshot, are set aside in
// the store with an alert, bytes untouched; the start then goes on as usual. So is one
// the previous version left in the working folder, once it is moved into the store.
TEST(CommandsRecovery, ARefusedFileIsSetAsideAndTheStartGoesOn) {
  static const struct {
    const char *what;
    std::string bytes;
    const char *why;
    bool inWorkingFolder;
  } cases[] = {
      {"no recovery file", "#..#\n", "it is no recovery file of this editor", false},
      {"cut in its snapshot", std::string("TARNBY-ED RECOVERY2\n\1\0\0\0\10\0", 26),
       "it ends, or is damaged, before its map is whole", false},
      {"the previous version's, cut", std::string("TARNBY-ED RECOVERY1\n\1\0\0\0\10\0", 26),
       "it ends, or is damaged, before its map is whole", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TestFolder folder;
    const std::string store = make_store_folder(folder.path);
    ASSERT_FALSE(store.empty());
    const std::string name = std::string(RECOVERY_FILE_PREFIX) + "damaged";
    const std::string planted = (c.inWorkingFolder ? folder.path : store) + "/" + name;
    write_file(planted, c.bytes);
    ASSERT_EQ(chmod(planted.c_str(), 0600), 0);
    EditorRun run;
    ASSERT_TRUE(start_flow_editor(run, folder.path));
    unsigned long alert = next_dialog(run);
    ASSERT_NE(alert, 0ul);
    std::string aside;
    for (const std::string &n : folder_names(store))
      if (n.rfind("refused-", 0) == 0) aside = n;
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(read_file(store + "/" + aside), c.bytes);
    // Moved in, a file takes a fresh name of the store's, which the alert names.
    if (!c.inWorkingFolder) {
      EXPECT_TRUE(dialog_shows(
          alert, alert_showing(path_shown("The recovery file ", store + "/" + name, "") +
                               "\ncould not be read: " + c.why + ".\nIt was set aside as '" +
                               aside + "'.")));
    }
    ASSERT_TRUE(press_keys(alert, "Return") && wait_for_window_gone(alert));
    ASSERT_TRUE(new_map(run, "30", "17", false));
    ASSERT_TRUE(close_window(run.window));
    EXPECT_EQ(wait_for_exit(run), 0);
    EXPECT_TRUE(recovery_files(folder.path).empty());
    EXPECT_EQ(folder_names(folder.path), std::set<std::string>{"Scenery.txt"});
  }
}

// The tests that run the editor as nobody.
using CommandsRecoveryAsNobody = AsNobodyTest;

// Without XDG_STATE_HOME, and in a folder this user may not write to (as the installed
// demo folder), the file is kept in the working folder's own folder under
// ~/.local/state, made for it, and the next start there offers it: recovered, the map
// is the one painted. The working folder gains nothing.
TEST_F(CommandsRecoveryAsNobody, AFolderItMayNotWriteToKeepsItInTheStateFolder) {
  TestFolder folder, home;
  ASSERT_EQ(chmod(folder.path.c_str(), 0755), 0);
  ASSERT_EQ(chown(home.path.c_str(), 65534, 65534), 0);
  const std::vector<std::string> environment = {"-u", "XDG_STATE_HOME", "HOME=" + home.path};
  const std::string state = home.path + "/.local/state";
  const std::string recovery = state + "/tarnby-ed/recovery";
  const std::vector<PaintedCell> paints = {{1, 1, '#'}, {4, 2, '#'}};
  {
    EditorRun run;
    ASSERT_TRUE(start_flow_editor_as_nobody(run, folder.path, environment));
    ASSERT_TRUE(new_map(run, "30", "17", false));
    ASSERT_TRUE(paint_cell(run, 1, 1, 2, "Setting tile 1,1 '#'\n"));
    ASSERT_TRUE(paint_cell(run, 4, 2, 2, "Setting tile 4,2 '#'\n"));
    ASSERT_EQ(kill(run.pid, SIGKILL), 0);
    EXPECT_EQ(wait_for_exit(run), 128 + SIGKILL);
  }
  const std::set<std::string> own = folder_names(recovery);
  ASSERT_EQ(own.size(), 1u);
  const std::string kept = recovery + "/" + *own.begin();
  struct stat st;
  ASSERT_EQ(stat(kept.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(recovery_files(folder.path, state).size(), 1u);
  EXPECT_EQ(folder_names(folder.path), std::set<std::string>{"Scenery.txt"});

  EditorRun run;
  ASSERT_TRUE(start_flow_editor_as_nobody(run, folder.path, environment));
  unsigned long question = next_dialog(run);
  ASSERT_TRUE(question != 0 && press_keys(question, "Return") && wait_for_window_gone(question));
  ASSERT_TRUE(rest_pointer(run) && press_keys(run.window, "ctrl+a"));
  // The chooser's field holds the working folder's path: the name is relative to it.
  const std::string out = home.path + "/out.txt";
  ASSERT_TRUE(answer_chooser(run, "Save As Level",
                             "../" + home.path.substr(home.path.rfind('/') + 1) + "/out.txt"));
  EXPECT_TRUE(wait_for_file(out, map_text(30, 17, paints)));
  // The recovered level's own file took the old one's place there; a Save takes it away.
  EXPECT_EQ(recovery_files(folder.path, state).size(), 1u);
  ASSERT_TRUE(press_keys(run.window, "ctrl+s"));
  EXPECT_TRUE(wait_until([&] { return recovery_files(folder.path, state).empty(); }));
  ASSERT_TRUE(close_window(run.window));
  EXPECT_EQ(wait_for_exit(run), 0);
}

// Where the state folder cannot hold the file, the first change says so, once, and the
// editing goes on: a state folder this user may not write to, and one where another
// user's folder, or a link, stands in the editor's place.
TEST_F(CommandsRecoveryAsNobody, NoPlaceToKeepItIsSaidOnce) {
  static const struct {
    const char *what;
    const char *planted;        // what stands at STATE/tarnby-ed: "", "folder" or "link"
    const char *why;
  } cases[] = {
      {"a state folder it may not write to", "", "Permission denied"},
      {"another user's folder", "folder", "Operation not permitted"},
      {"a link", "link", "Not a directory"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TestFolder folder, state;
    ASSERT_EQ(chmod(folder.path.c_str(), 0755), 0);
    std::string stateHome = state.path;
    const std::string planted = state.path + "/tarnby-ed", plantedKind = c.planted;
    if (plantedKind.empty()) {
      stateHome += "/state";  // under a folder of root's that nobody may not write to
    } else {
      ASSERT_EQ(chown(state.path.c_str(), 65534, 65534), 0);
      if (plantedKind == "folder")
        ASSERT_TRUE(mkdir(planted.c_str(), 0777) == 0 && chmod(planted.c_str(), 0777) == 0);
      else
        ASSERT_EQ(symlink(folder.path.c_str(), planted.c_str()), 0);
    }
    EditorRun run;
    ASSERT_TRUE(start_flow_editor_as_nobody(run, folder.path, {"XDG_STATE_HOME=" + stateHome}));
    ASSERT_TRUE(new_map(run, "30", "17", false));
    ASSERT_TRUE(paint_cell(run, 1, 1, 2, "Setting tile 1,1 '#'\n"));
    ASSERT_TRUE(close_alert_showing(run, "Unsaved work cannot be kept for recovery in '" +
                                             stateHome + "/tarnby-ed/recovery' (" + c.why +
                                             ").\nUntil that changes, only a Save keeps it."));
    ASSERT_TRUE(rest_pointer(run));
    ASSERT_TRUE(paint_cell(run, 2, 1, 2, "Setting tile 2,1 '#'\n"));
    // No second alert: the next dialog is the question of closing.
    ASSERT_TRUE(close_window(run.window) && let_changes_go(run));
    EXPECT_EQ(wait_for_exit(run), 0);
    EXPECT_EQ(folder_names(folder.path), std::set<std::string>{"Scenery.txt"});
  }
}

// The question names the file a Save of the recovered level writes, its path's links
// resolved; where the path now leads to another file than the one recorded, the first
// Save asks before it writes, and Cancel leaves that file alone.
TEST(CommandsRecovery, TheFirstSaveAsksWhereThePathNowLeadsElsewhere) {
  TestFolder folder;
  const std::string level = folder.path + "/level.txt", elsewhere = folder.path + "/elsewhere.txt";
  {
    EditorRun run;
    ASSERT_TRUE(start_flow_editor(run, folder.path));
    ASSERT_TRUE(new_map(run, "30", "17", false));
    ASSERT_TRUE(paint_cell(run, 1, 1, 2, "Setting tile 1,1 '#'\n"));
    ASSERT_TRUE(press_keys(run.window, "ctrl+a"));
    ASSERT_TRUE(answer_chooser(run, "Save As Level", "level.txt"));
    ASSERT_TRUE(wait_for_file(level, map_text(30, 17, {{1, 1, '#'}})));
    ASSERT_TRUE(paint_cell(run, 2, 1, 2, "Setting tile 2,1 '#'\n"));
    ASSERT_TRUE(wait_until([&] { return recovery_files(folder.path).size() == 1; }));
    ASSERT_EQ(kill(run.pid, SIGKILL), 0);
    EXPECT_EQ(wait_for_exit(run), 128 + SIGKILL);
  }
  // The level's name is now a link to another file.
  write_file(elsewhere, "other\n");
  ASSERT_EQ(unlink(level.c_str()), 0);
  ASSERT_EQ(symlink("elsewhere.txt", level.c_str()), 0);
  const ShownDialog asked = recovery_question(folder.path, recovery_files(folder.path)[0], level,
                                              elsewhere);
  const ShownDialog saving = question_showing(
      path_shown("The recovered level was kept for ", level, ";") + "\n" +
          path_shown("a Save now writes ", elsewhere, ".") +
          "\nOverwriting it may replace another file.",
      "Cancel", "Save As...", "Overwrite");
  EditorRun run;
  ASSERT_TRUE(start_flow_editor(run, folder.path));
  unsigned long question = next_dialog(run);
  ASSERT_TRUE(question != 0 && dialog_shows(question, asked.pixels));
  ASSERT_TRUE(click_answer(question, asked, "Recover"));
  ASSERT_TRUE(rest_pointer(run) && press_keys(run.window, "ctrl+s"));
  question = next_dialog(run);
  ASSERT_TRUE(question != 0 && dialog_shows(question, saving.pixels));
  ASSERT_TRUE(press_keys(question, "Escape") && wait_for_window_gone(question));
  EXPECT_EQ(read_file(elsewhere), "other\n");
  ASSERT_TRUE(close_window(run.window) && let_changes_go(run));
  EXPECT_EQ(wait_for_exit(run), 0);
}
