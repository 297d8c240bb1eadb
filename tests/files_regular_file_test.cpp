// The one whole-file reader on real files: what it reads, what it refuses with which
// errno, and that it never waits on a FIFO nor lets a file pass its bound.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "files/regular_file.h"
#include "tests/test_files.h"

namespace {

struct ReadCase {
  const char *description;
  void (*arrange)(const std::string &path);  // makes what stands at `path`
  size_t limit;
  int expectedErrno;            // 0: read, and the bytes are `expected`
  std::string expected;
};

TEST(RegularFile, ReadsARegularFileWholeWithinItsBoundAndRefusesTheRest) {
  const ReadCase cases[] = {
      {"a file", [](const std::string &p) { write_file(p, "ab\nba\n"); }, 100, 0, "ab\nba\n"},
      {"a file of just the bound", [](const std::string &p) { write_file(p, "abcd"); }, 4, 0,
       "abcd"},
      {"an empty file", [](const std::string &p) { write_file(p, ""); }, 0, 0, ""},
      {"a link to a file", [](const std::string &p) {
         write_file(p + ".real", "linked\n");
         symlink((p + ".real").c_str(), p.c_str());
       }, 100, 0, "linked\n"},
      {"a file one byte past the bound", [](const std::string &p) { write_file(p, "abcde"); },
       4, EFBIG, ""},
      // What a file that grows while it is read holds past its stated size: /proc's
      // files state none, and hold more than the bound.
      {"a file past the bound beyond its stated size",
       [](const std::string &p) { symlink("/proc/self/status", p.c_str()); }, 100, EFBIG, ""},
      {"a FIFO no one writes to", [](const std::string &p) { mkfifo(p.c_str(), 0644); }, 100,
       ENODEV, ""},
      {"a folder", [](const std::string &p) { mkdir(p.c_str(), 0755); }, 100, EISDIR, ""},
      {"nothing", [](const std::string &) {}, 100, ENOENT, ""},
  };
  for (const ReadCase &c : cases) {
    SCOPED_TRACE(c.description);
    TestFolder scratch;
    const std::string path = scratch.path + "/file";
    c.arrange(path);
    std::string bytes = "earlier";
    errno = 0;
    bool read = read_regular_file(path.c_str(), c.limit, bytes);
    EXPECT_EQ(read, c.expectedErrno == 0) << strerror(errno);
    if (read) {
      EXPECT_EQ(bytes, c.expected);
    } else {
      EXPECT_EQ(errno, c.expectedErrno) << strerror(errno);
      EXPECT_EQ(bytes, "earlier") << "a refused read changed the bytes";
    }
  }
}

// A file that states no size (as those of /proc) is read to its end all the same.
TEST(RegularFile, ReadsAFileOfNoStatedSizeToItsEnd) {
  std::string status;
  ASSERT_TRUE(read_regular_file("/proc/self/status", 1 << 20, status)) << strerror(errno);
  EXPECT_NE(status.find("\nPid:\t"), std::string::npos) << status;
}

}  // namespace
