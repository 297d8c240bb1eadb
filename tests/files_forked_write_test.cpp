// The forked writer on real files: it writes the caller's memory as it stood at the
// start, however the caller changes it meanwhile; a failure of the writer or of the
// file is told; a cancelled or orphaned child is gone; and the child runs none of the
// caller's exit work.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "files/forked_write.h"
#include "files/replace_file.h"
#include "tests/test_files.h"

namespace {

std::string shared;  // what the writers write, changed by the test after the start

bool write_shared(int fd, void *) { return write_all(fd, shared.data(), shared.size()); }
bool refuse(int, void *) { return false; }
// Never returns by itself: a writer that takes longer than anyone waits.
bool wait_forever(int, void *) {
  for (;;) pause();
}

bool within_seconds(double seconds, bool (*condition)(pid_t), pid_t pid) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!condition(pid)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

struct WriteCase {
  const char *description;
  size_t size;                  // bytes of `shared` at the start
  bool (*write)(int, void *);
  int flags;                    // how the file is opened for the child
  ForkedWriteState expected;
};

TEST(ForkedWrite, WritesTheMemoryOfItsStartAndTellsHowItEnded) {
  const WriteCase cases[] = {
      {"nothing", 0, write_shared, O_WRONLY, FORKED_WRITE_DONE},
      {"one byte", 1, write_shared, O_WRONLY, FORKED_WRITE_DONE},
      {"eight MiB", 8 << 20, write_shared, O_WRONLY, FORKED_WRITE_DONE},
      {"a writer that fails", 100, refuse, O_WRONLY, FORKED_WRITE_FAILED},
      {"a file open only for reading", 100, write_shared, O_RDONLY, FORKED_WRITE_FAILED},
  };
  for (const WriteCase &c : cases) {
    SCOPED_TRACE(c.description);
    TestFolder scratch;
    const std::string path = scratch.path + "/written";
    write_file(path, "");
    int fd = open(path.c_str(), c.flags | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    shared.assign(c.size, 'a');
    for (size_t i = 0; i < c.size; i += 4093) shared[i] = static_cast<char>('b' + i % 20);
    const std::string atStart = shared;
    ForkedWrite w;
    ASSERT_TRUE(start_forked_write(fd, c.write, nullptr, &w));
    // Changed at once, while the child may not have written a byte.
    shared.assign(c.size, 'z');
    EXPECT_EQ(finish_forked_write(&w, 30), c.expected);
    EXPECT_EQ(poll_forked_write(&w), FORKED_WRITE_NONE) << "an end is told once";
    close(fd);
    if (c.expected == FORKED_WRITE_DONE) {
      EXPECT_EQ(read_file(path), atStart);
    }
  }
}

TEST(ForkedWrite, RefusesASecondStartWhileTheFirstRuns) {
  ForkedWrite w;
  ASSERT_TRUE(start_forked_write(-1, wait_forever, nullptr, &w));
  const pid_t first = w.child;
  errno = 0;
  EXPECT_FALSE(start_forked_write(-1, refuse, nullptr, &w));
  EXPECT_EQ(errno, EBUSY);
  EXPECT_EQ(w.child, first);
  EXPECT_EQ(poll_forked_write(&w), FORKED_WRITE_RUNNING);
  cancel_forked_write(&w);
  EXPECT_TRUE(process_ended(first));
}

TEST(ForkedWrite, AChildStillWritingAtItsTimeLimitIsKilled) {
  ForkedWrite w;
  ASSERT_TRUE(start_forked_write(-1, wait_forever, nullptr, &w));
  const pid_t child = w.child;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(finish_forked_write(&w, 0.2), FORKED_WRITE_FAILED);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(process_ended(child));
}

// A pipe's writing end that the caller closes is closed: the reader sees its end at
// once, though the child, which had a copy, still runs.
TEST(ForkedWrite, TheChildKeepsNoneOfItsCallersOtherDescriptors) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ForkedWrite w;
  ASSERT_TRUE(start_forked_write(-1, wait_forever, nullptr, &w));
  close(ends[1]);
  pollfd reader = {ends[0], POLLIN, 0};
  ASSERT_EQ(::poll(&reader, 1, 10000), 1);
  char byte;
  EXPECT_EQ(read(ends[0], &byte, 1), 0);
  EXPECT_EQ(poll_forked_write(&w), FORKED_WRITE_RUNNING);
  cancel_forked_write(&w);
  close(ends[0]);
}

// The writer of a killed caller ends with it: a caller in a process of its own starts a
// child that never finishes, tells its id and is killed.
TEST(ForkedWrite, TheChildEndsWhenItsCallerIsKilled) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t caller = fork();
  ASSERT_GE(caller, 0);
  if (caller == 0) {
    ForkedWrite w;
    if (!start_forked_write(-1, wait_forever, nullptr, &w)) _exit(1);
    if (write(report[1], &w.child, sizeof w.child) != sizeof w.child) _exit(1);
    for (;;) pause();
  }
  close(report[1]);
  pid_t writer = -1;
  ASSERT_EQ(read(report[0], &writer, sizeof writer), static_cast<ssize_t>(sizeof writer));
  close(report[0]);
  EXPECT_FALSE(process_ended(writer));
  kill(caller, SIGKILL);
  waitpid(caller, nullptr, 0);
  EXPECT_TRUE(within_seconds(10, process_ended, writer));
}

// Console lines buffered in the caller reach their file once, from the caller: the child
// neither flushes stdio nor runs exit handlers.
TEST(ForkedWrite, TheChildRunsNoneOfItsCallersExitWork) {
  TestFolder scratch;
  const std::string consolePath = scratch.path + "/console", path = scratch.path + "/written";
  FILE *console = fopen(consolePath.c_str(), "w");
  ASSERT_NE(console, nullptr);
  fputs("buffered line\n", console);  // still in the stream's buffer
  write_file(path, "");
  int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  shared = "snapshot";
  ForkedWrite w;
  ASSERT_TRUE(start_forked_write(fd, write_shared, nullptr, &w));
  EXPECT_EQ(finish_forked_write(&w, 30), FORKED_WRITE_DONE);
  close(fd);
  EXPECT_EQ(read_file(consolePath), "");
  fclose(console);
  EXPECT_EQ(read_file(consolePath), "buffered line\n");
  EXPECT_EQ(read_file(path), "snapshot");
}

}  // namespace
