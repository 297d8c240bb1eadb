// Files in a folder by descriptor: fresh names tried until one is free and never more,
// the private folders a store may use and those it must refuse, listings by prefix, and
// a descriptor read whole from its start within a bound.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "files/folder.h"
#include "files/regular_file.h"
#include "tests/test_files.h"

namespace {

// A place that finds the first `taken` names taken, then fails with `then` (0: places).
TEST(Folder, AFreshNameIsTriedUntilOneIsFreeOrAnotherErrorComes) {
  static const struct {
    const char *what;
    // With 3 and 0, tries one to three report EEXIST and the fourth succeeds; with 0 and EACCES,
    // the first try already ends the search.
    int taken, then;
    bool placed;
    int tries;
  } cases[] = {
      {"free at once", 0, 0, true, 1},
      {"three names taken", 3, 0, true, 4},
      {"every name taken", 1000, 0, false, 100},
      {"another error ends the tries", 0, EACCES, false, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    int tries = 0;
    // A sentinel, so that a failed placement that still writes its result is noticed.
    std::string made = "unchanged", last;
    const bool placed = place_under_fresh_name(
        "p-",
        [&](const std::string &name) {
          last = name;
          // The try is counted before the comparison, so the count includes the one that succeeds.
          // The outcome travels through errno, where 0 stands for a placed name.
          errno = ++tries <= c.taken ? EEXIST : c.then;
          return errno == 0;
        },
        &made);
    EXPECT_EQ(placed, c.placed);
    EXPECT_EQ(tries, c.tries);
    EXPECT_EQ(made, c.placed ? last : "unchanged");
    if (!c.placed) {
      // When the tries run out, the errno of the last one, EEXIST, must still reach the caller.
      EXPECT_EQ(errno, c.then ? c.then : EEXIST);
    }
    // The 2 is the length of "p-". This holds after failures too, as `last` is the latest name
    // tried, placed or not.
    EXPECT_EQ(last.size(), 2u + RANDOM_LETTERS);
  }
}

TEST(Folder, ALinkOrRenameNeverReplacesAFile) {
  TestFolder folder;
  write_file(folder.path + "/from", "from");
  int dir = open(folder.path.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  std::string linked, renamed;
  // The link must come first: the rename takes the name "from" away, so a link made after it would
  // have no source.
  ASSERT_TRUE(link_under_fresh_name(dir, "from", dir, "l-", &linked));
  ASSERT_TRUE(rename_under_fresh_name(dir, "from", dir, "r-", &renamed));
  EXPECT_EQ(folder_names(folder.path), (std::set<std::string>{linked, renamed}));
  EXPECT_EQ(read_file(folder.path + "/" + renamed), "from");
  close(dir);
}

TEST(Folder, OnlyAnOwnedFolderOthersMayNotEnterOpensPrivately) {
  static const struct {
    const char *what;
    const char *kind;           // "", "folder", "link", "file"
    mode_t mode;
    bool anotherUsers;          // given to another user, which only root may do
    // Permission bits that must all be clear in the folder's mode: 0755 & 077 leaves 055, so it is
    // refused, while 0755 & 022 leaves 0, so it opens.
    mode_t refused;
    int error;                  // 0: opened
  } cases[] = {
      {"absent, made 0700", "", 0, false, 077, 0},
      {"the user's 0700 folder", "folder", 0700, false, 077, 0},
      {"a 0755 folder", "folder", 0755, false, 077, EPERM},
      {"a 0755 folder where only writing is refused", "folder", 0755, false, 022, 0},
      {"another user's folder", "folder", 0700, true, 077, EPERM},
      {"a link to the user's folder", "link", 0700, false, 077, ENOTDIR},
      {"a file", "file", 0600, false, 077, ENOTDIR},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.anotherUsers && geteuid() != 0) continue;
    TestFolder folder, target;
    const std::string kind = c.kind, path = folder.path + "/p";
    if (kind == "folder") {
      ASSERT_EQ(mkdir(path.c_str(), c.mode), 0);
      // mkdir's mode is narrowed by the umask: under 077 a 0755 folder would come out as 0700 and
      // the refusal would not be tested. chmod sets the mode exactly.
      ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
      if (c.anotherUsers) {
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
      }
    } else if (kind == "link") {
      // The target is a real folder of the same user, so only the link itself can be the cause of
      // the refusal.
      ASSERT_EQ(symlink(target.path.c_str(), path.c_str()), 0);
    } else if (kind == "file") {
      write_file(path, "");
    }
    int dir = open(folder.path.c_str(), O_RDONLY | O_DIRECTORY);
    errno = 0;
    int fd = open_private_folder(dir, "p", true, c.refused);
    EXPECT_EQ(fd >= 0 ? 0 : errno, c.error);
    struct stat st;
    if (kind.empty()) {
      EXPECT_TRUE(stat(path.c_str(), &st) == 0 && (st.st_mode & 07777) == 0700);
    }
    if (fd >= 0) close(fd);
    close(dir);
  }
}

TEST(Folder, NamesWithAPrefixInNameOrderFromTheTop) {
  TestFolder folder;
  // Created out of name order, so that creation order cannot pass for sorting.
  for (const char *name : {"b-2", "a-1", "b-1", "c"}) write_file(folder.path + "/" + name, "");
  int dir = open(folder.path.c_str(), O_RDONLY | O_DIRECTORY);
  EXPECT_EQ(names_with_prefix(dir, "b-"), (std::vector<std::string>{"b-1", "b-2"}));
  // Asked again on the same descriptor: reading a folder moves its offset, and a listing that did
  // not go back to the top would come out empty here.
  EXPECT_EQ(names_with_prefix(dir, "b-"), (std::vector<std::string>{"b-1", "b-2"}));
  close(dir);
}

TEST(Folder, ADescriptorIsReadWholeFromItsStartWithinItsBound) {
  TestFolder folder;
  const std::string path = folder.path + "/f";
  write_file(path, std::string(100000, 'x'));
  int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // With the offset at the end, a read from the current position would find no bytes.
  lseek(fd, 0, SEEK_END);
  std::string bytes = "unchanged";
  EXPECT_TRUE(read_descriptor(fd, 100000, bytes));
  EXPECT_EQ(bytes, std::string(100000, 'x'));
  bytes = "unchanged";
  // One byte under the file's size; the call above shows that a bound equal to the size is enough.
  EXPECT_FALSE(read_descriptor(fd, 99999, bytes));
  EXPECT_EQ(errno, EFBIG);
  EXPECT_EQ(bytes, "unchanged");
  close(fd);
}

}  // namespace
