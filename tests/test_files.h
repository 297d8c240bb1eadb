// Files for tests that compare what is on disk: read and written whole, byte for byte,
// in scratch folders of their own.
#ifndef TARNBY_TESTS_TEST_FILES_H
#define TARNBY_TESTS_TEST_FILES_H

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "files/regular_file.h"

// The whole contents of `path`; "" when it is no regular file or cannot be read.
inline std::string read_file(const std::string &path) {
  std::string bytes;
  read_regular_file(path.c_str(), size_t(1) << 32, bytes);  // no test's file comes near
  return bytes;
}

inline void write_file(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Whether process `pid` has ended: gone, or a zombie waiting to be reaped.
inline bool process_ended(pid_t pid) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const size_t end = stat.rfind(')');
  return stat.empty() || (end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'Z');
}

// Every name in `folder`, hidden ones (a left-over temporary file) included.
inline std::set<std::string> folder_names(const std::string &folder) {
  std::set<std::string> names;
  if (DIR *dir = opendir(folder.c_str())) {
    while (dirent *entry = readdir(dir)) names.insert(entry->d_name);
    closedir(dir);
  }
  names.erase(".");
  names.erase("..");
  return names;
}

// How many descriptors this process holds open (its directory streams' among them),
// not counting the one that lists them.
inline int open_descriptors() {
  return static_cast<int>(folder_names("/proc/self/fd").size()) - 1;
}

// Every entry under `folder`, by path relative to it: a file's bytes, a link's text
// after "->", "(folder)" for a folder, "(fifo)" for anything else (not opened: a read
// of a FIFO would wait for a writer).
inline void list_tree(const std::string &folder, const std::string &prefix,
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
      (*tree)[prefix + name] = "(fifo)";
    } else {
      (*tree)[prefix + name] = read_file(path);
    }
  }
  if (dir) closedir(dir);
}

inline std::map<std::string, std::string> tree_of(const std::string &folder) {
  std::map<std::string, std::string> tree;
  list_tree(folder, "", &tree);
  return tree;
}

// The two kinds of file system a save meets: one with unnamed files (O_TMPFILE), and
// one without, where a save names its new file itself.
enum FileSystem { UNNAMED_FILES, NAMED_FILES_ONLY };

inline std::string file_system_name(const ::testing::TestParamInfo<FileSystem> &info) {
  return info.param == UNNAMED_FILES ? "UnnamedFiles" : "NamedFilesOnly";
}

// Makes this process behave as on a file system without unnamed files (NFS, vfat): from
// now on every open with O_TMPFILE fails with EOPNOTSUPP, through a seccomp filter that
// cannot be taken back, so for a child process only. False when the kernel refuses it.
inline bool refuse_unnamed_files() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
      // The flags' low 32 bits (little-endian), and O_TMPFILE's own bit, without the
      // O_DIRECTORY that the C library's O_TMPFILE includes.
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_TMPFILE & ~O_DIRECTORY, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// A new empty folder under $TMPDIR (or /tmp); "" on failure. Tests hold a TestFolder
// (or, for an editor run, the harness's scratch_folder), which also removes it.
inline std::string make_test_folder() {
  const char *tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarnby-test-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) {
    perror("mkdtemp");
    return "";
  }
  return name.data();
}

// Removes all that `folder` holds, hidden names included, and keeps the folder itself; a
// link goes, never what it names.
inline void empty_folder(const std::string &folder) {
  nftw(folder.c_str(), [](const char *name, const struct stat *, int, struct FTW *at) {
    return at->level == 0 ? 0 : remove(name);
  }, 16, FTW_DEPTH | FTW_PHYS);
}

// A scratch folder for one test, removed with all it holds when the test passed and left
// behind for a look when it failed.
struct TestFolder {
  std::string path = make_test_folder();
  TestFolder() = default;
  ~TestFolder() {
    if (!path.empty() && !::testing::Test::HasFailure()) {
      empty_folder(path);
      rmdir(path.c_str());
    }
  }
  TestFolder(const TestFolder &) = delete;
  TestFolder &operator=(const TestFolder &) = delete;
};

#endif
