// Files read and written whole, byte for byte, for tests that compare what is on disk.
#ifndef TARNBY_TESTS_TEST_FILES_H
#define TARNBY_TESTS_TEST_FILES_H

#include <fstream>
#include <sstream>
#include <string>

inline std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void write_file(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

#endif
