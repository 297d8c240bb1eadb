// Nothing lost when the editor dies while saving: a child process saves a large level
// over an existing one and is killed (SIGKILL) at a random moment, many times over.
// After each kill the file must be the old level or the new one, whole, never a part.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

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

// Removes `folder` and the files in it; returns how many files other than `keep`
// were there (the unfinished temporary files that killed saves left behind).
int remove_folder(const std::string &folder, const std::string &keep) {
  int count = 0;
  DIR *dir = opendir(folder.c_str());
  while (dirent *entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (name != keep) count++;
    unlink((folder + "/" + name).c_str());
  }
  closedir(dir);
  rmdir(folder.c_str());
  return count;
}

TEST(NothingLost, KilledSaveLeavesOldOrNewFileWhole) {
  set_catalogue({{"A", 'a', 0, 0, 1, 1}, {"B", 'b', 1, 0, 1, 1}});
  ASSERT_TRUE(create_level(WIDTH, HEIGHT));
  std::string folder = make_scratch_folder();
  ASSERT_FALSE(folder.empty());
  std::string target = folder + "/level.txt";

  // The two files, as complete saves write them; the target starts as level 0.
  std::string levels[2];
  for (int which : {1, 0}) {
    fill_level(which);
    ASSERT_TRUE(save_level(target.c_str()));
    levels[which] = read_file(target);
    ASSERT_EQ(levels[which].size(), (size_t)(WIDTH + 1) * HEIGHT);
  }
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(save_level(target.c_str()));
  double saveSeconds = seconds_since(start);

  std::mt19937 random(12345);
  int onDisk = 0, killedMidway = 0, newLevels = 0;
  const int RUNS = 60;
  for (int run = 0; run < RUNS; run++) {
    int next = 1 - onDisk;
    fill_level(next);
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(save_level(target.c_str()) ? 0 : 1);
    // Anywhere from before the first byte to just after the rename.
    std::uniform_real_distribution<double> moment(0.0, saveSeconds * 1.3);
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
    if (WIFSIGNALED(status) && isOld) killedMidway++;
  }
  // Kills must have landed inside saves and saves must have got through, or the test
  // shows nothing.
  EXPECT_GE(killedMidway, RUNS / 4) << "save took " << saveSeconds << " s";
  EXPECT_GT(newLevels, 0) << "save took " << saveSeconds << " s";
  EXPECT_GT(remove_folder(folder, "level.txt"), 0) << "no kill fell between create and rename";
  printf("of %d runs: %d killed before the rename kept the old level, %d gave the new one\n",
         RUNS, killedMidway, newLevels);
}

}  // namespace
