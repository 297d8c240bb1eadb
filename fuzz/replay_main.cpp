// Replays a fuzz corpus without libFuzzer: every regular file under the folders (or
// files) named on the command line goes once through the target's entry point. Any
// crash or sanitizer report ends the run with a failure, naming the file first.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "files/regular_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

// No corpus file comes near this; a larger one is a mistake to report, not to fuzz.
static const size_t CORPUS_FILE_MAX = 1 << 30;

// Every regular file below `path`, in name order so that runs are repeatable.
static void collect_files(const std::string &path, std::vector<std::string> *files) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    files->push_back(path);
    return;
  }
  DIR *dir = opendir(path.c_str());
  if (!dir) return;
  std::vector<std::string> names;
  while (dirent *entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  for (const std::string &name : names) collect_files(path + "/" + name, files);
}

int main(int argc, char **argv) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; i++) collect_files(argv[i], &files);
  if (files.empty()) {
    fprintf(stderr, "replay: no corpus files found\n");
    return 1;
  }
  std::string bytes;
  for (const std::string &file : files) {
    if (!read_regular_file(file.c_str(), CORPUS_FILE_MAX, bytes)) {
      fprintf(stderr, "replay: cannot read %s\n", file.c_str());
      return 1;
    }
    fprintf(stderr, "replay: %s\n", file.c_str());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
  }
  fprintf(stderr, "replay: %zu files, no failure\n", files.size());
  return 0;
}
