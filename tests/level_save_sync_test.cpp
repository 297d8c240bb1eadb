// What reaches the disk, seen from outside: the real editor and the real level tool run
// under strace, and their system calls must show the new file synced before its rename
// and the folder synced after it, so that a power cut keeps the old file or the new one.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "tests/commands_flow.h"
#include "tests/level_tool_support.h"

namespace {

// Every fsync, rename and link of the program and its children.
const char SYNC_CALLS[] = "trace=fsync,fdatasync,rename,renameat,renameat2,linkat";

std::vector<std::string> trace_lines(const std::string &path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The first line at `from` or after that holds every one of `pieces`; lines.size() if none.
size_t find_call(const std::vector<std::string> &lines, size_t from,
                 const std::vector<std::string> &pieces) {
  for (size_t i = from; i < lines.size(); i++) {
    bool all = true;
    for (const std::string &piece : pieces) all = all && lines[i].find(piece) != std::string::npos;
    if (all) return i;
  }
  return lines.size();
}

// Empty when `trace` shows the save of `name` in `folder` made durably: a new file in
// the folder (unnamed, or of a name of its own) synced, then linked or renamed into
// place as `name`, then the folder synced; else what is missing.
std::string check_durable_save(const std::string &tracePath, const std::string &folder,
                               const std::string &name) {
  std::vector<std::string> lines = trace_lines(tracePath);
  char real[PATH_MAX];
  if (!realpath(folder.c_str(), real)) return "no folder " + folder;
  const std::string inFolder = "<" + std::string(real) + "/";
  size_t synced = find_call(lines, 0, {"fsync(", inFolder, "= 0"});
  if (synced == lines.size()) return "no fsync of a new file in " + std::string(real);
  size_t placed = lines.size();
  for (const char *call : {"rename", "linkat("})
    placed = std::min(placed, find_call(lines, synced + 1, {call, "\"" + name + "\"", "= 0"}));
  if (placed == lines.size()) return "no rename or link onto " + name + " after the fsync";
  if (find_call(lines, placed + 1, {"fsync(", "<" + std::string(real) + ">)", "= 0"}) ==
      lines.size())
    return "no fsync of the folder " + std::string(real) + " after the rename";
  return "";
}

// A level opened, painted and saved with Ctrl+S in the real editor.
TEST(SaveSync, TheEditorSyncsTheLevelThenRenamesThenSyncsTheFolder) {
  TestFolder scratch;
  const std::string &folder = scratch.path;
  ASSERT_FALSE(folder.empty());
  const std::string old = map_text(30, 17, {});
  ASSERT_TRUE(write_text_file(folder, "Scenery.txt", FLOW_SCENERY));
  ASSERT_TRUE(write_text_file(folder, "level.txt", old));
  std::string trace = folder + "/.trace";
  EditorRun run;
  ASSERT_TRUE(launch_editor_traced(run, folder, SYNC_CALLS, trace));
  ASSERT_TRUE(wait_for_output(run, "Loading in engine settings....\n", 0, 20000));
  ASSERT_NE(wait_for_editor_window(run, 20000), 0ul);
  ASSERT_TRUE(wait_for_first_frame(run.window));
  ASSERT_TRUE(open_level(run, "level.txt"));
  ASSERT_TRUE(paint_cell(run, 3, 2, 2, "Setting tile 3,2 '#'\n"));
  ASSERT_TRUE(press_keys(run.window, "ctrl+s"));
  ASSERT_TRUE(wait_for_file(folder + "/level.txt", map_text(30, 17, {{3, 2, '#'}})));
  ASSERT_TRUE(close_window(run.window));
  ASSERT_EQ(wait_for_exit(run), 0);
  EXPECT_EQ(check_durable_save(trace, folder, "level.txt"), "") << read_file(trace);
}

// While the level has unsaved changes, each paint reaches the recovery file in a write of
// its own, but the file is synced at most every 2 s, and within about that once the
// painting stops: a power cut loses at most the last 2 s, and no paint waits for a disk.
TEST(SaveSync, TheRecoveryFileIsWrittenEachPaintAndSyncedAtMostEveryTwoSeconds) {
  TestFolder folder;
  ASSERT_TRUE(write_text_file(folder.path, "Scenery.txt", FLOW_SCENERY));
  const std::string trace = folder.path + "/.trace";
  EditorRun run;
  ASSERT_TRUE(launch_editor_traced(run, folder.path, "trace=write,fdatasync", trace));
  ASSERT_TRUE(wait_for_output(run, "Loading in engine settings....\n", 0, 20000));
  ASSERT_NE(wait_for_editor_window(run, 20000), 0ul);
  ASSERT_TRUE(wait_for_first_frame(run.window));
  ASSERT_TRUE(new_map(run, "30", "17", false));
  const int PAINTS = 20;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < PAINTS; i++)
    ASSERT_TRUE(paint_cell(run, i, 1, 2, "Setting tile " + std::to_string(i) + ",1 '#'\n"));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The calls on the recovery file: writes (the first, the snapshot's) and syncs.
  std::vector<std::string> calls;
  auto read_calls = [&] {
    calls.clear();
    for (const std::string &line : trace_lines(trace))
      if (line.find(".tarnby-ed-recovery") != std::string::npos) calls.push_back(line);
    return calls;
  };
  auto count = [&](const char *call) {
    return std::count_if(calls.begin(), calls.end(), [&](const std::string &line) {
      return line.find(call) != std::string::npos;
    });
  };
  // Synced after its last write, within about 2 s.
  EXPECT_TRUE(wait_until([&] {
    read_calls();
    return count("write(") >= PAINTS && calls.back().find("fdatasync(") != std::string::npos;
  }, 5000)) << read_file(trace);
  // The snapshot's own sync, one for every 2 s of painting, and the last.
  EXPECT_LE(count("fdatasync("), 2 + static_cast<int>(seconds / 2)) << seconds << " s";
  ASSERT_TRUE(close_window(run.window) && let_changes_go(run));
  ASSERT_EQ(wait_for_exit(run), 0);
}

// A picture rendered by `tarnby-level render` over an earlier one.
TEST(SaveSync, TheLevelToolSyncsThePictureThenRenamesThenSyncsTheFolder) {
  TestFolder scratch;
  write_file(scratch.path + "/view.png", EARLIER_PICTURE);
  std::string options;
  for (const std::string &option : strace_options(SYNC_CALLS)) options += "'" + option + "' ";
  ToolRun run = run_tool(scratch.path,
                         "render --assets '" + demo_path("") + "' '" + demo_path("meadow.txt") +
                             "' view.png",
                         "strace " + options + " -o .trace");
  ASSERT_EQ(run.status, 0) << run.err;
  std::string trace = scratch.path + "/.trace";
  EXPECT_EQ(check_durable_save(trace, scratch.path, "view.png"), "") << read_file(trace);
}

}  // namespace
