// Nothing lost when the editor dies while saving: a child process saves a large level
// over an existing one and is killed (SIGKILL) at a random moment, many times over.
// After each kill the file must be the old level or the new one, whole, never a part;
// beside it nothing where the file system has unnamed files, else at most the new file
// of the killed save. And two processes saving the same file at once never leave a
// mixture of their levels.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "files/replace_file.h"
#include "tests/level_test_support.h"

namespace {

const int WIDTH = 4000, HEIGHT = 1000;  // a 4 MB file: a save takes many writes

// Fills the map with level `which` (0 or 1): two levels that differ in every cell.
void fill_level(int which) {
  for (int y = 0; y < HEIGHT; y++)
    for (int x = 0; x < WIDTH; x++) levelMap.entryGrid[y * WIDTH + x] = (x + y + which) % 2;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A WIDTH x HEIGHT map of two tiles and a scratch folder whose "level.txt" it is saved to.
struct NothingLost : testing::TestWithParam<FileSystem> {
  TestFolder scratch;
  const std::string folder = scratch.path;
  const std::string target = folder + "/level.txt";
  void SetUp() override {
    ASSERT_FALSE(folder.empty());
    set_catalogue({{"A", 'a', 0, 0, 1, 1}, {"B", 'b', 1, 0, 1, 1}});
    ASSERT_TRUE(create_level(WIDTH, HEIGHT));
  }
};

INSTANTIATE_TEST_SUITE_P(, NothingLost, testing::Values(UNNAMED_FILES, NAMED_FILES_ONLY),
                         file_system_name);

TEST_P(NothingLost, KilledSaveLeavesOldOrNewFileWhole) {

  // The two files, as complete saves write them; the target starts as level 0.
  std::string levels[2];
  for (int which : {1, 0}) {
    fill_level(which);
    ASSERT_TRUE(save_level(target.c_str()));
    levels[which] = read_file(target);
    ASSERT_EQ(levels[which].size(), static_cast<size_t>(WIDTH + 1) * HEIGHT);
  }
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(save_level(target.c_str()));
  double saveSeconds = seconds_since(start);
  // Kills fall anywhere up to `window`, which shrinks after a save that got through and
  // grows after one that was killed: about half of each, however long the fsync takes.
  double window = saveSeconds * 1.3;

  const std::string leftover = std::string(".level.txt") + UNFINISHED_SAVE_MARK;
  std::mt19937 random(12345);
  int onDisk = 0, killedMidway = 0, newLevels = 0, leftBehind = 0;
  const int RUNS = 60;
  for (int run = 0; run < RUNS; run++) {
    int next = 1 - onDisk;
    fill_level(next);
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (GetParam() == NAMED_FILES_ONLY && !refuse_unnamed_files()) _exit(2);
      _exit(save_level(target.c_str()) ? 0 : 1);
    }
    std::uniform_real_distribution<double> moment(0.0, window);
    std::this_thread::sleep_for(std::chrono::duration<double>(moment(random)));
    kill(child, SIGKILL);
    int status;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::string file = read_file(target);
    bool isOld = file == levels[onDisk], isNew = file == levels[next];
    ASSERT_TRUE(isOld || isNew) << "run " << run << ": a file of " << file.size()
                                << " bytes that is neither level";
    if (isNew) {
      onDisk = next;
      newLevels++;
    }
    window *= isNew ? 0.8 : 1.25;
    if (WIFSIGNALED(status) && isOld) killedMidway++;
    ASSERT_TRUE(WIFSIGNALED(status) || WEXITSTATUS(status) == 0) << "run " << run;
    // What a killed save left is its own new file, removed here so that each run's is seen.
    for (const std::string &name : folder_names(folder)) {
      if (name == "level.txt") continue;
      ASSERT_EQ(name.rfind(leftover, 0), 0u) << "run " << run << " left " << name;
      ASSERT_EQ(unlink((folder + "/" + name).c_str()), 0);
      leftBehind++;
    }
  }
  // Kills must have landed inside saves and saves must have got through, or the test
  // shows nothing.
  EXPECT_GE(killedMidway, RUNS / 4) << "first save took " << saveSeconds << " s";
  EXPECT_GT(newLevels, 0) << "first save took " << saveSeconds << " s";
  if (GetParam() == NAMED_FILES_ONLY) {
    EXPECT_GT(leftBehind, 0) << "no kill fell between create and rename";
  } else {
    // An unnamed file has a name of its own only between its link and its rename.
    EXPECT_LE(leftBehind, RUNS / 10) << "kills left the unnamed file's name behind";
  }
  printf("of %d runs: %d killed before the rename kept the old level, %d gave the new one, "
         "%d left a temporary file\n",
         RUNS, killedMidway, newLevels, leftBehind);
}

// Two processes save the two levels over the same file at once, many times: each writes
// a new file of its own and renames it, so neither waits for the other. Every read of
// the file meanwhile, and the file at the end, must be one level, whole.
TEST_P(NothingLost, TwoSavesAtOnceEachLeaveAWholeLevel) {
  std::string levels[2];
  pid_t savers[2];
  for (int which : {0, 1}) {
    fill_level(which);
    ASSERT_TRUE(save_level(target.c_str()));
    levels[which] = read_file(target);
  }
  fflush(nullptr);
  for (int which : {0, 1}) {
    fill_level(which);
    savers[which] = fork();
    ASSERT_GE(savers[which], 0);
    if (savers[which] == 0) {
      if (GetParam() == NAMED_FILES_ONLY && !refuse_unnamed_files()) _exit(2);
      bool saved = true;
      for (int k = 0; k < 15; k++) saved = save_level(target.c_str()) && saved;
      _exit(saved ? 0 : 1);
    }
  }
  int reads = 0, running = 2;
  while (running > 0) {
    std::string file = read_file(target);
    reads++;
    ASSERT_TRUE(file == levels[0] || file == levels[1])
        << "read " << reads << ": a file of " << file.size() << " bytes that is neither level";
    for (pid_t &saver : savers) {
      int status;
      if (saver > 0 && waitpid(saver, &status, WNOHANG) == saver) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
        saver = 0;
        running--;
      }
    }
  }
  std::string file = read_file(target);
  EXPECT_TRUE(file == levels[0] || file == levels[1]) << "a file of " << file.size() << " bytes";
  EXPECT_EQ(folder_names(folder), std::set<std::string>{"level.txt"});
}

}  // namespace
