// The recovery store in process: the editor's own file kept as the map is (snapshot,
// journal, compaction), files another user could have written passed over in the store
// and in a working folder, the previous version's file moved in, a state folder that is
// not the user's refused, a full disk that loses no kept cell, a catalogue changed
// between the crash and the start, and a file that claims a map its bytes cannot hold.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <functional>

#include "level/recovery_store.h"
#include "level_test_support.h"
#include "tests/recovery_records.h"

namespace {

const uid_t VICTIM = 65534, OTHER = 65533;  // the designer, and another user

// The header and cells of the file at `path`, built as a Recover builds it.
struct ReadBack {
  bool read = false;
  RecoveryHeader header;
  MapCells cells;
};

ReadBack read_back(const std::string &path) {
  ReadBack back;
  const std::string bytes = read_file(path);
  std::string why;
  const unsigned char *data = reinterpret_cast<const unsigned char *>(bytes.data());
  back.read = read_recovery_header(data, bytes.size(), INT_MAX, &back.header, &why) &&
              back.header.bytesIgnored == 0;
  if (!back.read) return back;
  LevelMap map = {};
  if (!create_map(map, back.header.width, back.header.height)) return ReadBack();
  build_recovered_cells(data, back.header, map, false);
  const size_t n = static_cast<size_t>(map.width) * map.height;
  back.cells = {map.width, map.height, std::vector<int>(map.graphicGrid, map.graphicGrid + n),
                std::vector<int>(map.entryGrid, map.entryGrid + n)};
  delete[] map.graphicGrid;
  delete[] map.entryGrid;
  return back;
}

off_t size_of(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// A working folder and a state folder of the test's own, the store opened on them; it
// hears the map's changes as the editor's does.
struct StoreTest : testing::Test {
  TestFolder state, work;
  char before[PATH_MAX];
  RecoveryStore store;
  LevelFileFacts facts = {};
  int listening = -1;

  void SetUp() override {
    ASSERT_TRUE(getcwd(before, sizeof before));
    setenv("XDG_STATE_HOME", state.path.c_str(), 1);
    ASSERT_EQ(chdir(work.path.c_str()), 0);
    set_catalogue({{"Sky", '.', 29, 9, 1, 1}, {"Ground", '#', 0, 0, 1, 1}, {"Coin", 'o', 1, 0, 1, 1}});
    listening = listen_to_map({[this](const CellArea &cells) { note_recovery_cells(store, cells); },
                               [this] { note_recovery_map_replaced(store); }});
  }
  void TearDown() override {
    stop_listening_to_map(listening);
    close_recovery_store(store);
    EXPECT_EQ(chdir(before), 0);
    unsetenv("XDG_STATE_HOME");
  }
  bool keep() { return keep_recovery_file(store, "level.txt", "", facts); }
  std::string own_path() const { return store.where + "/" + store.ownName; }
};

// A snapshot at the first keep, a few bytes a paint after it even on a 4096 x 4096 map,
// a snapshot again (under the same name) after an undo too large to journal; an undo of
// one cell journaled; a paint below the map leaves the file whole; a journal that
// outgrows its snapshot is compacted. Each state is read back as a start reads it.
TEST_F(StoreTest, KeepsTheFileAsTheMapIsAndCompactsIt) {
  ASSERT_TRUE(open_recovery_store(store, true));
  ASSERT_TRUE(create_level(4096, 4096));
  clear_history();
  paint_tile(5, 5, 1);
  ASSERT_TRUE(keep());
  const std::string name = store.ownName;
  std::string path = own_path();
  ReadBack back = read_back(path);
  ASSERT_TRUE(back.read);
  EXPECT_TRUE(back.cells == map_cells());
  const off_t snapshot = size_of(path);
  EXPECT_LT(snapshot, 4096);
  for (int i = 0; i < 10; i++) {
    paint_tile(100 + i, 4000, 2);
    ASSERT_TRUE(keep());
  }
  EXPECT_LE(size_of(path) - snapshot, 10 * 45);
  levelMap.viewRow = 77;
  ASSERT_TRUE(keep_recovery_file(store, "level.txt", "windy", facts));
  back = read_back(path);
  EXPECT_TRUE(back.cells == map_cells());
  EXPECT_EQ(back.header.viewRow, 77);
  EXPECT_EQ(back.header.texts.comments, "windy");
  EXPECT_EQ(back.header.texts.target, work.path + "/level.txt");

  // An undo of a group spanning the map: a snapshot, under the same name.
  paint_tile(4000, 4000, 2);
  paint_tile(0, 0, 2);
  ASSERT_TRUE(keep());
  undo_edits();
  ASSERT_TRUE(keep());
  EXPECT_EQ(store.ownName, name);
  back = read_back(path);
  EXPECT_TRUE(back.cells == map_cells());
  EXPECT_LT(size_of(path), snapshot + 1024) << "not a snapshot";

  // An undo of one cell is journaled: the file holds the cell as it was.
  paint_tile(9, 9, 1);
  ASSERT_TRUE(keep());
  const off_t painted = size_of(path);
  undo_edits();
  ASSERT_TRUE(keep());
  EXPECT_GT(size_of(path), painted);
  EXPECT_TRUE(read_back(path).cells == map_cells());

  // A paint below a map shorter than the view writes nothing, and the file stays whole.
  ASSERT_TRUE(create_level(40, 5));
  clear_history();
  let_recovery_file_go(store, true);  // as the editor does at no unsaved change
  paint_tile(1, 1, 1);
  ASSERT_TRUE(keep());
  path = own_path();
  paint_tile(3, 12, 1);
  ASSERT_TRUE(keep());
  back = read_back(path);
  ASSERT_TRUE(back.read);
  EXPECT_TRUE(back.cells == map_cells());

  // A journal past the slack (and the snapshot's size) becomes a snapshot again.
  const std::string name2 = store.ownName;
  const off_t small = size_of(path);
  off_t largest = 0;
  // Each record is some 40 bytes: the slack is outgrown within 40,000 paints.
  for (int i = 0; i < 40000 && size_of(path) >= largest; i++) {
    largest = size_of(path);
    paint_tile(i % 40, 2, i % 2 + 1);
    ASSERT_TRUE(keep());
  }
  EXPECT_GT(largest, static_cast<off_t>(RECOVERY_JOURNAL_SLACK));
  EXPECT_LT(size_of(path), small + 1024) << "never compacted";
  EXPECT_EQ(store.ownName, name2);
  EXPECT_TRUE(read_back(path).cells == map_cells());

  // Unsaved no more: the file goes.
  let_recovery_file_go(store, true);
  EXPECT_EQ(size_of(path), -1);
}

// A snapshot of a map of more than 65,536 runs is written and read back.
TEST_F(StoreTest, ASnapshotOfManyRunsIsKeptWhole) {
  ASSERT_TRUE(open_recovery_store(store, true));
  ASSERT_TRUE(create_level(400, 400));
  for (int cell = 0; cell < 400 * 400; cell++) levelMap.entryGrid[cell] = cell % 2;
  ASSERT_TRUE(keep());
  EXPECT_TRUE(read_back(own_path()).cells == map_cells());
}

// A paint whose undo record cannot be had (the history forgets itself, the paint goes
// on) and the undo after it: the file holds each step whole, as the map is.
TEST_F(StoreTest, AStepWithoutMemoryForItsHistoryIsKeptWhole) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the cap allows";
#endif
  ASSERT_TRUE(open_recovery_store(store, true));
  set_catalogue({{"Sky", '.', 29, 9, 1, 1}, {"Ground", '#', 0, 0, 1, 1},
                 {"Huge", 'H', 0, 1, 4000, 4000}});
  ASSERT_TRUE(create_level(4000, 4000));
  clear_history();
  paint_tile(1, 1, 1);
  ASSERT_TRUE(keep());
  pid_t child = fork();
  if (child == 0) {
    // Room for the map's snapshot, not for the 128 MB the huge tile's undo needs.
    rlimit now;
    getrlimit(RLIMIT_AS, &now);
    long pages = 0;
    if (FILE *statm = fopen("/proc/self/statm", "r")) {
      if (fscanf(statm, "%ld", &pages) != 1) pages = 0;
      fclose(statm);
    }
    const rlim_t used = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE);
    rlimit cap = {used + (64 << 20), now.rlim_max};
    setrlimit(RLIMIT_AS, &cap);
    paint_tile(0, 0, 2);
    const bool painted = undoStack.empty() && levelMap.entryGrid[4000 * 3999 + 3999] == 2;
    // The snapshot of 16 million runs may not fit either: then the file stays as it was.
    const bool kept = keep();
    undo_edits();
    const bool keptAgain = keep();
    _exit(!painted || kept != keptAgain ? 1 : kept ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 1) << "status " << status;
  // The paint happened whole or not at all in the file, and the undo, with no history,
  // changed nothing.
  if (WEXITSTATUS(status) == 0) place_tile(0, 0, 2);
  EXPECT_TRUE(read_back(own_path()).cells == map_cells());
}

// What stands at a recovery name, and where: in the store, or in the working folder as
// the previous version left its files.
enum Place { IN_STORE, IN_WORKING_FOLDER };

struct Planting {
  const char *what;
  uid_t owner;
  mode_t mode;
  int links;                    // 2: another name for it too (a hard link)
  bool locked;                  // held by a running editor
  enum { FILE_, SYMLINK, FIFO } kind;
  bool offered;
};

const Planting PLANTINGS[] = {
    {"the editor's own kind of file", VICTIM, 0600, 1, false, Planting::FILE_, true},
    {"written into the user's 0660 file and renamed into a group folder", VICTIM, 0660, 1, false,
     Planting::FILE_, false},
    {"a hard link to the user's 0666 file in /tmp", VICTIM, 0666, 2, false, Planting::FILE_, false},
    {"a file root made", 0, 0600, 1, false, Planting::FILE_, false},
    {"another user's file", OTHER, 0600, 1, false, Planting::FILE_, false},
    {"a 0644 file of the user's", VICTIM, 0644, 1, false, Planting::FILE_, false},
    {"a 0660 file of the user's", VICTIM, 0660, 1, false, Planting::FILE_, false},
    {"a 0600 file of the user's with two links", VICTIM, 0600, 2, false, Planting::FILE_, false},
    {"a link to a file of the user's own kind", VICTIM, 0600, 1, false, Planting::SYMLINK, false},
    {"a FIFO of the user's", VICTIM, 0600, 1, false, Planting::FIFO, false},
    {"a file a running editor holds", VICTIM, 0600, 1, true, Planting::FILE_, false},
};

// A whole recovery file's bytes, for a planting that only its trust may refuse.
std::string recovery_bytes(const char *path) {
  create_level(30, 17);
  levelMap.entryGrid[0] = 1;
  std::string bytes;
  append_recovery_snapshot({path, "", {}, path}, &bytes);
  return bytes;
}

// Plants `p` as `name` in `folder`; the file it names (a link's target, a second link)
// goes in `aside`. Returns a descriptor that holds its lock, or -1.
int plant(const Planting &p, const std::string &folder, const std::string &aside,
          const std::string &name) {
  const std::string path = folder + "/" + name, other = aside + "/planted";
  int lockFd = -1;
  if (p.kind == Planting::FIFO) {
    EXPECT_EQ(mkfifo(path.c_str(), p.mode), 0);
  } else {
    const std::string file = p.kind == Planting::SYMLINK ? other : path;
    write_file(file, recovery_bytes("/home/victim/.profile"));
    EXPECT_EQ(chmod(file.c_str(), p.mode), 0);
    if (p.kind == Planting::SYMLINK) {
      EXPECT_EQ(symlink(file.c_str(), path.c_str()), 0);
    }
    if (p.links == 2) {
      EXPECT_EQ(link(path.c_str(), other.c_str()), 0);
    }
    if (p.locked) {
      lockFd = open(path.c_str(), O_RDONLY);
      EXPECT_EQ(flock(lockFd, LOCK_EX), 0);
    }
  }
  EXPECT_EQ(lchown(path.c_str(), p.owner, p.owner), 0);
  return lockFd;
}

// Runs `body` as the designer in a child; true when it exited with 0.
bool as_victim(const std::function<bool()> &body) {
  pid_t child = fork();
  if (child == 0) {
    bool passed = setgroups(0, nullptr) == 0 && setgid(VICTIM) == 0 && setuid(VICTIM) == 0 && body();
    _exit(passed ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// No row lets a file another user could have written be offered, in the store or in a
// working folder; the editor's own kind of file is offered, and the previous version's
// is moved into the store first. What is passed over stays where it was.
TEST(RecoveryStorePlantings, OnlyTheEditorsOwnFilesAreOffered) {
  if (geteuid() != 0) GTEST_SKIP() << "planting files of other users needs root";
  for (Place place : {IN_STORE, IN_WORKING_FOLDER}) {
    for (const Planting &p : PLANTINGS) {
      SCOPED_TRACE(std::string(p.what) + (place == IN_STORE ? ", in the store" : ", in the working folder"));
      TestFolder state, work, aside;
      // A group folder for the working folder: setgid, the group may write.
      ASSERT_EQ(chown(work.path.c_str(), VICTIM, VICTIM), 0);
      ASSERT_EQ(chmod(work.path.c_str(), place == IN_WORKING_FOLDER ? 02770 : 0700), 0);
      ASSERT_EQ(chown(state.path.c_str(), VICTIM, VICTIM), 0);
      std::string storeFolder = state.path;
      for (const char *level : {"tarnby-ed", "recovery"}) {
        storeFolder += std::string("/") + level;
        ASSERT_EQ(mkdir(storeFolder.c_str(), 0700), 0);
        ASSERT_EQ(chown(storeFolder.c_str(), VICTIM, VICTIM), 0);
      }
      char real[PATH_MAX];
      ASSERT_TRUE(realpath(work.path.c_str(), real));
      storeFolder += "/" + recovery_folder_name(real);
      ASSERT_EQ(mkdir(storeFolder.c_str(), 0700), 0);
      ASSERT_EQ(chown(storeFolder.c_str(), VICTIM, VICTIM), 0);
      const std::string name = std::string(RECOVERY_FILE_PREFIX) + "planted";
      const std::string folder = place == IN_STORE ? storeFolder : work.path;
      int lockFd = plant(p, folder, aside.path, name);
      setenv("XDG_STATE_HOME", state.path.c_str(), 1);
      const bool offered = as_victim([&] {
        if (chdir(work.path.c_str()) != 0) return false;
        RecoveryStore store;
        open_recovery_store(store, false);
        int working = open(".", O_RDONLY | O_DIRECTORY);
        adopt_old_recovery_files(store, working);
        close(working);
        int held = 0;
        for (const std::string &n : recovery_file_names(store)) {
          HeldRecoveryFile file;
          if (!hold_recovery_file(store, n, &file)) continue;
          held += file.why.empty() && file.header.texts.path == "/home/victim/.profile";
          release_recovery_file(&file);
        }
        return held == 1;
      });
      unsetenv("XDG_STATE_HOME");
      if (lockFd >= 0) close(lockFd);
      EXPECT_EQ(offered, p.offered);
      struct stat st;
      const bool left = lstat((folder + "/" + name).c_str(), &st) == 0;
      if (place == IN_WORKING_FOLDER) {
        EXPECT_EQ(left, !p.offered) << "moved into the store only when offered";
        if (p.kind == Planting::FILE_ && left) {
          EXPECT_EQ(st.st_mode & 07777, p.mode);
        }
      } else {
        EXPECT_TRUE(left);
      }
    }
  }
}

// An XDG_STATE_HOME that is another user's link or folder, a folder others may write
// to, or a link at all, is passed over for ~/.local/state; nothing is made in it.
TEST(RecoveryStoreStateFolder, AStateFolderNotTheUsersOwnIsRefused) {
  static const struct {
    const char *what;
    bool link;
    bool anotherUsers;          // given to another user, which only root may do
    mode_t mode;
  } cases[] = {
      {"another user's link", true, true, 0700},
      {"the user's own link", true, false, 0700},
      {"another user's folder", false, true, 0700},
      {"a folder others may write to", false, false, 0777},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.anotherUsers && geteuid() != 0) continue;
    const uid_t owner = c.anotherUsers ? OTHER : geteuid();
    const gid_t group = c.anotherUsers ? OTHER : getegid();
    TestFolder state, home, target;
    const std::string named = state.path + "/state";
    if (c.link) {
      ASSERT_EQ(chown(target.path.c_str(), owner, group), 0);
      ASSERT_EQ(symlink(target.path.c_str(), named.c_str()), 0);
      ASSERT_EQ(lchown(named.c_str(), owner, group), 0);
    } else {
      ASSERT_EQ(mkdir(named.c_str(), 0700), 0);
      ASSERT_EQ(chmod(named.c_str(), c.mode), 0);
      ASSERT_EQ(chown(named.c_str(), owner, group), 0);
    }
    setenv("XDG_STATE_HOME", named.c_str(), 1);
    const char *oldHome = getenv("HOME");
    const std::string keptHome = oldHome ? oldHome : "";
    setenv("HOME", home.path.c_str(), 1);
    RecoveryStore store;
    EXPECT_TRUE(open_recovery_store(store, true));
    EXPECT_EQ(store.where.rfind(home.path + "/.local/state/tarnby-ed/recovery/", 0), 0u)
        << store.where;
    close_recovery_store(store);
    setenv("HOME", keptHome.c_str(), 1);
    unsetenv("XDG_STATE_HOME");
    EXPECT_TRUE(folder_names(c.link ? target.path : named).empty());
  }
}

// The disk takes no more (a file size limit stands for a full disk) while the level
// changes; then the editor is killed, or first the disk has room again. The file left
// holds the map of the last keep that succeeded: no cell it held is lost.
TEST_F(StoreTest, AFullDiskLosesNoKeptCell) {
  for (bool roomAgain : {false, true}) {
    SCOPED_TRACE(roomAgain ? "room again, then a kill" : "a kill while full");
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t child = fork();
    if (child == 0) {
      signal(SIGXFSZ, SIG_IGN);
      bool ok = open_recovery_store(store, true) && create_level(30, 17);
      clear_history();
      paint_tile(1, 1, 1);
      ok = ok && keep();
      MapCells kept = map_cells();
      const off_t size = size_of(own_path());
      rlimit full = {static_cast<rlim_t>(size + 100), RLIM_INFINITY};
      setrlimit(RLIMIT_FSIZE, &full);
      int failures = 0;
      for (int i = 0; i < 30; i++) {
        paint_tile(i, 3, 2);
        if (keep()) kept = map_cells();
        else failures++;
      }
      if (roomAgain) {
        rlimit room = {RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &room);
        paint_tile(2, 2, 1);
        if (keep()) kept = map_cells();
        else failures = 0;  // no room after all: the test fails
      }
      ok = ok && failures > 0;
      const std::string path = own_path() + (ok ? "" : "?");
      std::string message = path + '\n';
      for (int entry : kept.entries) message += static_cast<char>('0' + entry);
      if (write(pipeFds[1], message.data(), message.size()) != static_cast<ssize_t>(message.size()))
        _exit(1);
      raise(SIGKILL);
    }
    close(pipeFds[1]);
    std::string message;
    char block[4096];
    for (ssize_t n; (n = read(pipeFds[0], block, sizeof block)) > 0;) message.append(block, n);
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const size_t line = message.find('\n');
    ASSERT_NE(line, std::string::npos);
    const std::string path = message.substr(0, line);
    ASSERT_NE(path.back(), '?') << "the disk never filled, or never had room again";
    ReadBack back = read_back(path);
    ASSERT_TRUE(back.read);
    std::string entries;
    for (int entry : back.cells.entries) entries += static_cast<char>('0' + entry);
    EXPECT_EQ(entries, message.substr(line + 1));
    EXPECT_EQ(unlink(path.c_str()), 0);
  }
}

// A file that claims a 16384 x 16384 map in a few bytes, in a process that cannot have
// 1 GiB more: the question's header is read without the map; Recover cannot have the
// grids and keeps the file. One whose runs do not cover its map is set aside unasked.
TEST_F(StoreTest, AHugeClaimCostsNothingUntilRecover) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the cap allows";
#endif
  ASSERT_TRUE(open_recovery_store(store, true));
  static const struct {
    const char *what;
    uint32_t runCells;
    bool held;                  // read for a question
  } cases[] = {
      {"runs that cover the map", 16384u * 16384u, true},
      {"runs that cover one cell", 1, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = std::string(RECOVERY_MAGIC, RECOVERY_MAGIC_SIZE) +
                              recovery_record(1, le32({16384, 16384})) + recovery_record(6, le32({0, 0})) +
                              recovery_record(4, le32({0, 0})) + recovery_record(5, std::string(72, '\0')) +
                              recovery_record(2, le32({c.runCells, 317, 0}) + ".");
    const std::string name = std::string(RECOVERY_FILE_PREFIX) + "claim";
    write_file(store.where + "/" + name, bytes);
    ASSERT_EQ(chmod((store.where + "/" + name).c_str(), 0600), 0);
    pid_t child = fork();
    if (child == 0) {
      rlimit cap = {1UL << 30, 1UL << 30};
      setrlimit(RLIMIT_AS, &cap);
      HeldRecoveryFile held;
      bool ok = hold_recovery_file(store, name, &held) && held.why.empty() == c.held;
      if (ok && c.held) {
        LevelMap map = {};
        ok = held.header.width == 16384 && held.header.height == 16384 &&
             !build_recovered_map(held, map) && !map.graphicGrid;
      } else if (ok) {
        std::string aside;
        ok = set_aside_recovery_file(store, held, &aside) && aside.rfind("refused-", 0) == 0;
      }
      release_recovery_file(&held);
      _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(size_of(store.where + "/" + name) >= 0, c.held) << "kept only when it may be recovered";
    unlink((store.where + "/" + name).c_str());
  }
}

// The cells painted under one "Scenery.txt", recovered under another: with the same
// catalogue exactly as kept; with a section added at the top, every cell by its
// character; with a character no section has now, those cells counted before anything
// is applied, the first one's place told.
TEST_F(StoreTest, ACatalogueChangedKeepsEveryCellsCharacter) {
  const char *const KEPT_UNDER =
      "[Sky]\nShortForm = .\nOver = 29\nDown = 9\n[Bricks]\nShortForm = b\nOver = 2\nDown = 0\n"
      "[Ground]\nShortForm = g\nOver = 0\nDown = 0\n[End]\n";
  static const struct {
    const char *what;
    const char *scenery;        // the catalogue at the start that recovers
    size_t unclaimed;
    int firstColumn;
    const char *savedRow;       // row 0 as a save then writes it
  } cases[] = {
      {"the same catalogue", KEPT_UNDER, 0, -1, "bbbbbg"},
      {"a section added at the top",
       "[Lava]\nShortForm = L\nOver = 5\nDown = 5\n"
       "[Sky]\nShortForm = .\nOver = 29\nDown = 9\n[Bricks]\nShortForm = b\nOver = 2\nDown = 0\n"
       "[Ground]\nShortForm = g\nOver = 0\nDown = 0\n[End]\n",
       0, -1, "bbbbbg"},
      {"a character removed",
       "[Sky]\nShortForm = .\nOver = 29\nDown = 9\n[Bricks]\nShortForm = b\nOver = 2\nDown = 0\n"
       "[End]\n",
       1, 5, "bbbbb."},
  };
  auto load = [](const char *scenery) {
    tileCatalogue = TileCatalogue{};
    FILE *in = fmemopen(const_cast<char *>(scenery), strlen(scenery), "r");
    parse_scenery(in);
    fclose(in);
  };
  ASSERT_TRUE(open_recovery_store(store, true));
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    load(KEPT_UNDER);
    ASSERT_TRUE(create_level(6, 2));
    clear_history();
    for (int x = 0; x < 5; x++) paint_tile(x, 0, 1);
    paint_tile(5, 0, 2);
    const MapCells painted = map_cells();
    ASSERT_TRUE(keep());
    const std::string name = store.ownName;
    let_recovery_file_go(store, false);

    load(c.scenery);
    HeldRecoveryFile held;
    ASSERT_TRUE(hold_recovery_file(store, name, &held));
    ASSERT_EQ(held.why, "");
    LevelMap map = {};
    ASSERT_TRUE(build_recovered_map(held, map));
    if (recovery_catalogue_changed(held.header)) {
      const UnclaimedCharacters unclaimed = find_unclaimed_characters(map);
      EXPECT_EQ(unclaimed.count, c.unclaimed);
      EXPECT_EQ(unclaimed.firstColumn, c.firstColumn);
      EXPECT_EQ(unclaimed.firstRow, c.unclaimed ? 0 : -1);
      read_level_characters(map);
    } else {
      EXPECT_EQ(c.scenery, KEPT_UNDER) << "the same catalogue was taken for another";
    }
    take_level_map(map);
    if (c.scenery == KEPT_UNDER) {
      EXPECT_TRUE(map_cells() == painted);
    }
    ASSERT_TRUE(save_level("out.txt"));
    EXPECT_EQ(read_file("out.txt").substr(0, 7), std::string(c.savedRow) + "\n");
    remove_recovery_file(store, held);
    release_recovery_file(&held);
  }
}

}  // namespace
