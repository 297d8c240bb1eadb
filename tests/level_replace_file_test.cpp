// Saves through replace_file on real files: symbolic links followed to the file they
// lead to, the old file's owner and mode kept, a leftover of a killed save reused, and
// failures that leave the folder as it was with errno naming the reason.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>

#include "level/replace_file.h"
#include "level_test_support.h"

namespace {

const char LEVEL_TEXT[] = "ab\nba\n";  // the 2 x 2 map every test saves

struct DurableSave : testing::Test {
  TestFolder scratch;
  const std::string folder = scratch.path;
  void SetUp() override {
    ASSERT_FALSE(folder.empty());
    set_catalogue({{"A", 'a', 0, 0, 1, 1}, {"B", 'b', 1, 0, 1, 1}});
    ASSERT_TRUE(create_level(2, 2));
    place_tile(1, 0, 1);
    place_tile(0, 1, 1);
  }
  std::string at(const std::string &name) { return folder + "/" + name; }
};

// Every entry under `folder`, by path relative to it: a file's bytes, a link's text
// after "->", "(folder)" for a folder, "(fifo)" for a FIFO.
void list_tree(const std::string &folder, const std::string &prefix,
               std::map<std::string, std::string> *tree) {
  DIR *dir = opendir(folder.c_str());
  while (dirent *entry = dir ? readdir(dir) : nullptr) {
    std::string name = entry->d_name, path = folder + "/" + name;
    if (name == "." || name == "..") continue;
    struct stat st;
    lstat(path.c_str(), &st);
    if (S_ISLNK(st.st_mode)) {
      char text[4096];
      ssize_t n = readlink(path.c_str(), text, sizeof text);
      (*tree)[prefix + name] = "->" + std::string(text, n > 0 ? n : 0);
    } else if (S_ISDIR(st.st_mode)) {
      (*tree)[prefix + name] = "(folder)";
      list_tree(path, prefix + name + "/", tree);
    } else if (!S_ISREG(st.st_mode)) {
      (*tree)[prefix + name] = "(fifo)";  // not opened: a read would wait for a writer
    } else {
      (*tree)[prefix + name] = read_file(path);
    }
  }
  if (dir) closedir(dir);
}

std::map<std::string, std::string> tree_of(const std::string &folder) {
  std::map<std::string, std::string> tree;
  list_tree(folder, "", &tree);
  return tree;
}

struct LinkCase {
  const char *description;
  std::vector<std::pair<std::string, std::string>> links;  // name, text; "@" = the folder
  std::string saved;            // the name save_level is given
  std::string real;             // the file that must get the level
};

// A link is followed, not replaced: the file at its end gets the level, with its mode,
// and every link of the chain is left as it was, pointing where it pointed.
TEST_F(DurableSave, ALinkIsFollowedToTheFileItLeadsTo) {
  const LinkCase cases[] = {
      {"an absolute link", {{"level.txt", "@/real/a.txt"}}, "level.txt", "real/a.txt"},
      {"a relative link", {{"level.txt", "real/a.txt"}}, "level.txt", "real/a.txt"},
      {"a relative link counts from its own folder", {{"sub/level.txt", "../real/a.txt"}},
       "sub/level.txt", "real/a.txt"},
      {"a chain of links", {{"level.txt", "one.txt"}, {"one.txt", "@/sub/two.txt"},
                            {"sub/two.txt", "../real/a.txt"}},
       "level.txt", "real/a.txt"},
      {"a dangling link", {{"level.txt", "real/new.txt"}}, "level.txt", "real/new.txt"},
  };
  for (const LinkCase &c : cases) {
    SCOPED_TRACE(c.description);
    system(("rm -rf '" + folder + "'/*").c_str());
    mkdir(at("real").c_str(), 0755);
    mkdir(at("sub").c_str(), 0755);
    write_file(at("real/a.txt"), "old level\n");
    chmod(at("real/a.txt").c_str(), 0640);
    std::map<std::string, std::string> expected = tree_of(folder);
    for (const auto &[name, text] : c.links) {
      std::string resolved = text[0] == '@' ? folder + text.substr(1) : text;
      ASSERT_EQ(symlink(resolved.c_str(), at(name).c_str()), 0) << name;
      expected[name] = "->" + resolved;
    }
    expected[c.real] = LEVEL_TEXT;
    ASSERT_TRUE(save_level(at(c.saved).c_str())) << strerror(errno);
    EXPECT_EQ(tree_of(folder), expected);
    struct stat st;
    ASSERT_EQ(stat(at(c.real).c_str(), &st), 0);
    if (c.real == "real/a.txt") {
      EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
  }
}

// Run as root, as CI runs: the old file belongs to someone else, in another group.
TEST_F(DurableSave, KeepsTheOldFilesOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
  const uid_t owner = 4242;
  const gid_t group = 4343;
  write_file(at("level.txt"), "old level\n");
  ASSERT_EQ(chown(at("level.txt").c_str(), owner, group), 0);
  ASSERT_EQ(chmod(at("level.txt").c_str(), 0664), 0);
  ASSERT_TRUE(save_level(at("level.txt").c_str())) << strerror(errno);
  struct stat st;
  ASSERT_EQ(stat(at("level.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, owner);
  EXPECT_EQ(st.st_gid, group);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  EXPECT_EQ(read_file(at("level.txt")), LEVEL_TEXT);
}

// What a killed save left is the one temporary file the next save writes and renames.
TEST_F(DurableSave, ALeftoverOfAKilledSaveIsReusedNotKept) {
  std::string leftover = at(std::string(".level.txt") + UNFINISHED_SAVE_SUFFIX);
  write_file(leftover, std::string(10000, 'x'));
  chmod(leftover.c_str(), 0400);
  write_file(at("level.txt"), "old level\n");
  ASSERT_TRUE(save_level(at("level.txt").c_str())) << strerror(errno);
  EXPECT_EQ(tree_of(folder), (std::map<std::string, std::string>{{"level.txt", LEVEL_TEXT}}));
}

struct FailureCase {
  const char *description;
  void (*arrange)(const std::string &folder);
  std::string saved;            // the name save_level is given
  int expectedErrno;
  rlim_t sizeLimit;             // 0: none
};

// A save that fails leaves every file and link as it was, no temporary file, and
// errno naming the cause. Each runs in a child, which reports errno as its exit status.
TEST_F(DurableSave, AFailedSaveChangesNothingAndSaysWhy) {
  const FailureCase cases[] = {
      {"the folder is a plain file",
       [](const std::string &f) { write_file(f + "/plain", "not a folder\n"); },
       "plain/level.txt", ENOTDIR, 0},
      {"a file-size limit stops the writes part way",
       [](const std::string &f) { write_file(f + "/level.txt", "old level\n"); }, "level.txt",
       EFBIG, 4096},
      {"the target is a folder", [](const std::string &f) { mkdir((f + "/level.txt").c_str(), 0755); },
       "level.txt", EISDIR, 0},
      {"the target is a FIFO", [](const std::string &f) { mkfifo((f + "/level.txt").c_str(), 0644); },
       "level.txt", ENODEV, 0},
      {"a link to a FIFO",
       [](const std::string &f) {
         mkfifo((f + "/pipe").c_str(), 0644);
         symlink("pipe", (f + "/level.txt").c_str());
       },
       "level.txt", ENODEV, 0},
      {"links that lead to each other",
       [](const std::string &f) {
         symlink("two.txt", (f + "/one.txt").c_str());
         symlink("one.txt", (f + "/two.txt").c_str());
       },
       "one.txt", ELOOP, 0},
      {"a link into a folder that does not exist",
       [](const std::string &f) { symlink("gone/level.txt", (f + "/level.txt").c_str()); },
       "level.txt", ENOENT, 0},
  };
  for (const FailureCase &c : cases) {
    SCOPED_TRACE(c.description);
    system(("rm -rf '" + folder + "'/*").c_str());
    c.arrange(folder);
    std::map<std::string, std::string> before = tree_of(folder);
    if (c.sizeLimit) {
      // Large enough that the writes pass the limit.
      ASSERT_TRUE(create_level(128, 128));
    }
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit = {c.sizeLimit, c.sizeLimit};
      if (c.sizeLimit) setrlimit(RLIMIT_FSIZE, &limit);
      _exit(save_level(at(c.saved).c_str()) ? 0 : errno);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), c.expectedErrno)
        << "errno " << strerror(WEXITSTATUS(status)) << ", expected "
        << strerror(c.expectedErrno);
    EXPECT_EQ(tree_of(folder), before);
  }
}

}  // namespace
