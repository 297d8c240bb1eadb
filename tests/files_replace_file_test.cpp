// Saves through replace_file on real files, on file systems with unnamed files and
// without: symbolic links followed to the file they lead to, the old file's owner and
// mode kept, old leftovers of killed saves of the saver's own removed, and failures
// that leave the folder as it was with errno naming the reason; no save, done or
// failed, leaves a descriptor open.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <map>

#include "files/replace_file.h"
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

// The status of a child whose save, done or failed, left a descriptor open: an editor
// saving many times would run out of them.
const int LEFT_A_DESCRIPTOR_OPEN = 254;

// Saves the map as `path` in a child process, as a save on `fs` goes, under a file-size
// limit of `sizeLimit` bytes (0: none). Returns 0 when it saved, else its errno, or
// LEFT_A_DESCRIPTOR_OPEN.
int save_in_child(const std::string &path, FileSystem fs, rlim_t sizeLimit = 0) {
  fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit = {sizeLimit, sizeLimit};
    if (sizeLimit) setrlimit(RLIMIT_FSIZE, &limit);
    if (fs == NAMED_FILES_ONLY && !refuse_unnamed_files()) _exit(255);
    const int open = open_descriptors();
    const int saved = save_level(path.c_str()) ? 0 : errno;
    if (open_descriptors() != open) {
      fprintf(stderr, "the save of %s left a descriptor open\n", path.c_str());
      _exit(LEFT_A_DESCRIPTOR_OPEN);
    }
    _exit(saved);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

struct OnEachFileSystem : DurableSave, testing::WithParamInterface<FileSystem> {};

INSTANTIATE_TEST_SUITE_P(, OnEachFileSystem, testing::Values(UNNAMED_FILES, NAMED_FILES_ONLY),
                         file_system_name);

struct LinkCase {
  const char *description;
  std::vector<std::pair<std::string, std::string>> links;  // name, text; "@" = the folder
  std::string saved;            // the name save_level is given
  std::string real;             // the file that must get the level
};

// A name as long as a name may be: a save's own new file takes a name of the target's
// cut short, which must still fit.
const std::string LONGEST_NAME = std::string(NAME_MAX - 4, 'n') + ".txt";

// A link is followed, not replaced: the file at its end gets the level, with its mode,
// and every link of the chain is left as it was, pointing where it pointed.
TEST_P(OnEachFileSystem, ALinkIsFollowedToTheFileItLeadsTo) {
  const LinkCase cases[] = {
      {"an absolute link", {{"level.txt", "@/real/a.txt"}}, "level.txt", "real/a.txt"},
      {"a relative link", {{"level.txt", "real/a.txt"}}, "level.txt", "real/a.txt"},
      {"a relative link counts from its own folder", {{"sub/level.txt", "../real/a.txt"}},
       "sub/level.txt", "real/a.txt"},
      {"a chain of links", {{"level.txt", "one.txt"}, {"one.txt", "@/sub/two.txt"},
                            {"sub/two.txt", "../real/a.txt"}},
       "level.txt", "real/a.txt"},
      {"a dangling link", {{"level.txt", "real/new.txt"}}, "level.txt", "real/new.txt"},
      {"a link to a file of the longest name", {{"level.txt", "real/" + LONGEST_NAME}},
       "level.txt", "real/" + LONGEST_NAME},
  };
  for (const LinkCase &c : cases) {
    SCOPED_TRACE(c.description);
    empty_folder(folder);
    mkdir(at("real").c_str(), 0755);
    mkdir(at("sub").c_str(), 0755);
    write_file(at("real/a.txt"), "old level\n");
    chmod(at("real/a.txt").c_str(), 0640);
    write_file(at("real/" + LONGEST_NAME), "old level\n");
    std::map<std::string, std::string> expected = tree_of(folder);
    for (const auto &[name, text] : c.links) {
      std::string resolved = text[0] == '@' ? folder + text.substr(1) : text;
      ASSERT_EQ(symlink(resolved.c_str(), at(name).c_str()), 0) << name;
      expected[name] = "->" + resolved;
    }
    expected[c.real] = LEVEL_TEXT;
    ASSERT_EQ(save_in_child(at(c.saved), GetParam()), 0);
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

struct Leftover {
  const char *name;
  uid_t owner;
  bool old;                     // last written two hours ago
  bool hardLinked;              // a second name for it elsewhere in the folder
  bool removed;                 // by a save of level.txt on a file system without unnamed files
};

// Where a save must name its new file, a killed one leaves it behind; the next save of
// that name removes what killed saves of the same user left over an hour ago, so they
// do not pile up, and nothing else: not another user's file, not a fresh one (a save
// may still be writing it), not a file with a second name, not another name's.
TEST_F(DurableSave, OldLeftoversOfTheSaversOwnAreRemovedAndNothingElse) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
  const uid_t me = geteuid(), other = 4242;
  const Leftover leftovers[] = {
      {".level.txt.unfinished-save.AAAAAAAA", me, true, false, true},
      {".level.txt.unfinished-save.BBBBBBBB", me, false, false, false},
      {".level.txt.unfinished-save.CCCCCCCC", other, true, false, false},
      {".level.txt.unfinished-save.DDDDDDDD", me, true, true, false},
      {".other.txt.unfinished-save.EEEEEEEE", me, true, false, false},
      {".level.txt.unfinished-save.FFFFFFFFF", me, true, false, false},
      {".level.txt.unfinished-save", me, true, false, false},
  };
  write_file(at("level.txt"), "old level\n");
  std::map<std::string, std::string> expected = {{"level.txt", LEVEL_TEXT}};
  for (const Leftover &l : leftovers) {
    write_file(at(l.name), "part of a level");
    ASSERT_EQ(chown(at(l.name).c_str(), l.owner, l.owner), 0);
    if (l.hardLinked) {
      ASSERT_EQ(link(at(l.name).c_str(), at("second-name").c_str()), 0);
      expected["second-name"] = "part of a level";
    }
    const timespec twoHoursAgo = {time(nullptr) - 7200, 0}, times[2] = {twoHoursAgo, twoHoursAgo};
    if (l.old) {
      ASSERT_EQ(utimensat(AT_FDCWD, at(l.name).c_str(), times, 0), 0);
    }
    if (!l.removed) expected[l.name] = "part of a level";
  }
  ASSERT_EQ(save_in_child(at("level.txt"), NAMED_FILES_ONLY), 0);
  EXPECT_EQ(tree_of(folder), expected);
}

struct FailureCase {
  const char *description;
  void (*arrange)(const std::string &folder);
  std::string saved;            // the name save_level is given
  int expectedErrno;
  rlim_t sizeLimit;             // 0: none
};

// A save that fails leaves every file and link as it was, no temporary file, and
// errno naming the cause.
TEST_P(OnEachFileSystem, AFailedSaveChangesNothingAndSaysWhy) {
  const FailureCase cases[] = {
      {"the folder is a plain file",
       [](const std::string &f) { write_file(f + "/plain", "not a folder\n"); },
       "plain/level.txt", ENOTDIR, 0},
      {"a file-size limit stops the writes part way",
       [](const std::string &f) { write_file(f + "/level.txt", "old level\n"); }, "level.txt",
       EFBIG, 4096},
      {"the target is a folder", [](const std::string &f) { mkdir((f + "/level.txt").c_str(), 0755); },
       "level.txt", EISDIR, 0},
      {"a final slash", [](const std::string &f) { write_file(f + "/level.txt", "old level\n"); },
       "level.txt/", EISDIR, 0},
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
    empty_folder(folder);
    c.arrange(folder);
    std::map<std::string, std::string> before = tree_of(folder);
    if (c.sizeLimit) {
      // Large enough that the writes pass the limit.
      ASSERT_TRUE(create_level(128, 128));
    }
    int saved = save_in_child(at(c.saved), GetParam(), c.sizeLimit);
    EXPECT_EQ(saved, c.expectedErrno)
        << "errno " << strerror(saved) << ", expected " << strerror(c.expectedErrno);
    EXPECT_EQ(tree_of(folder), before);
  }
}

}  // namespace
