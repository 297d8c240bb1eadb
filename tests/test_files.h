// Files for tests that compare what is on disk: read and written whole, byte for byte,
// in scratch folders of their own.
#ifndef TARNBY_TESTS_TEST_FILES_H
#define TARNBY_TESTS_TEST_FILES_H

#include <dirent.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The whole contents of `path`; "" when it cannot be read.
inline std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void write_file(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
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

// A new empty folder under $TMPDIR (or /tmp); "" on failure.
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

// A scratch folder for one test, removed with all it holds when the test passed and left
// behind for a look when it failed.
struct TestFolder {
  std::string path = make_test_folder();
  TestFolder() = default;
  ~TestFolder() {
    if (!path.empty() && !::testing::Test::HasFailure())
      nftw(path.c_str(), [](const char *name, const struct stat *, int, struct FTW *) {
        return remove(name);
      }, 16, FTW_DEPTH | FTW_PHYS);
  }
  TestFolder(const TestFolder &) = delete;
  TestFolder &operator=(const TestFolder &) = delete;
};

#endif
