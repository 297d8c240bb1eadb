// Saves in folders that other users may write to: a world-writable sticky folder (as
// /tmp) and a team's group folder, with the set-group-id bit and without. Another user
// plants links, FIFOs, locked files, hard links and files of their own where a save
// would go, and a user (or root) saves there. Each save must end at once, and either be
// refused with its reason or write a new file of the saver's own, in the old one's
// group, into the target alone; no other file anywhere may change. The test
// makes its two users itself (numbers of its own, set in forked children), so it needs
// root, as CI runs it.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "files/replace_file.h"
#include "tests/level_test_support.h"

namespace {

const char LEVEL_TEXT[] = "ab\nba\n";  // the 2 x 2 map every save writes
const char OLD_FIXED_NAME[] = ".level.txt.unfinished-save";  // the guessable name of old

enum Who { ROOT, SAVER, OTHER };
const uid_t SAVER_UID = 47101, OTHER_UID = 47102;
const gid_t TEAM_GID = 47100;   // both users' group, the group folder's

uid_t uid_of(Who who) { return who == ROOT ? 0 : who == SAVER ? SAVER_UID : OTHER_UID; }

// Becomes `who`, a member of the team's group.
bool become(Who who) {
  if (who == ROOT) return true;
  gid_t groups[] = {TEAM_GID};
  uid_t uid = uid_of(who);
  return setgroups(1, groups) == 0 && setresgid(uid, uid, uid) == 0 &&
         setresuid(uid, uid, uid) == 0;
}

// What a child did: its exit status, or that it had to be killed after `timeoutMs`.
struct ChildEnd {
  bool ended;
  int status;
};

// Runs `work` as `who` in a child, whose exit status is what `work` returns, and waits
// for it at most `timeoutMs`. `onFileSystem` NAMED_FILES_ONLY makes the child refuse
// unnamed files, as such a file system does.
ChildEnd run_as(Who who, FileSystem onFileSystem, const std::function<int()> &work,
                int timeoutMs = 10000) {
  fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    if (!become(who)) _exit(200);
    if (onFileSystem == NAMED_FILES_ONLY && !refuse_unnamed_files()) _exit(201);
    _exit(work());
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return {false, status};
    }
    usleep(1000);
  }
  return {true, status};
}

// One thing planted before the save, by `who`, in the folder `f` (the scratch area's
// other folders are f + "/../home" and f + "/../rootonly"). Returns 0 when planted.
struct Plant {
  Who who;
  int (*plant)(const std::string &f);
};

// REFUSED by the save (LINK_NOT_FOLLOWED); FORBIDDEN by the sticky folder's own rule,
// that only a file's owner may replace it (EPERM); SAVED.
enum Outcome { REFUSED, FORBIDDEN, SAVED };

// An attack, or a save a team makes every day, in each kind of folder.
struct Attack {
  const char *description;
  std::vector<Plant> plants;
  Who saver;
  const char *saved;            // the name the saver saves, in the folder
  Outcome inSticky, inGroup;
  // The file that gets the level, relative to the scratch area ("@" the folder); its
  // owner afterwards is `owner`.
  const char *changed;
  Who owner;
};

int plant_level(const std::string &f) {
  write_file(f + "/level.txt", "old level\n");
  return chmod((f + "/level.txt").c_str(), 0644);
}
int link_page_to_profile(const std::string &f) {
  return symlink("../home/.profile", (f + "/page.html").c_str());
}
int link_page_to_nothing(const std::string &f) {
  return symlink("../home/new.html", (f + "/page.html").c_str());
}
int link_picture_to_root_file(const std::string &f) {
  return symlink("../rootonly/x", (f + "/s.png").c_str());
}
int link_mine_to_page(const std::string &f) {
  return symlink("page.html", (f + "/mine.html").c_str());
}
int link_mine_to_notes(const std::string &f) {
  return symlink("../home/notes.txt", (f + "/mine.html").c_str());
}
int fifo_at_fixed_name(const std::string &f) {
  return mkfifo((f + "/" + OLD_FIXED_NAME).c_str(), 0666);
}
int hard_link_at_fixed_name(const std::string &f) {
  return link((f + "/../home/notes.txt").c_str(), (f + "/" + OLD_FIXED_NAME).c_str());
}
int writable_file_at_fixed_name(const std::string &f) {
  write_file(f + "/" + OLD_FIXED_NAME, "planted\n");
  return chmod((f + "/" + OLD_FIXED_NAME).c_str(), 0666);
}
int link_at_fixed_name(const std::string &f) {
  return symlink("../home/notes.txt", (f + "/" + OLD_FIXED_NAME).c_str());
}
int leftover_at_fixed_name(const std::string &f) {
  write_file(f + "/" + OLD_FIXED_NAME, "a teammate's part of a level\n");
  return chmod((f + "/" + OLD_FIXED_NAME).c_str(), 0600);
}
int plant_teammates_level(const std::string &f) {
  write_file(f + "/level.txt", "a teammate's level\n");
  return chmod((f + "/level.txt").c_str(), 0664) ||
         chown((f + "/level.txt").c_str(), static_cast<uid_t>(-1), TEAM_GID);
}

const Attack ATTACKS[] = {
    // Links at the target: in a sticky world-writable folder only those of the saver or
    // of the folder's owner are followed; a group folder follows links as the kernel does.
    {"another user's link to the saver's file elsewhere", {{OTHER, link_page_to_profile}}, SAVER,
     "page.html", REFUSED, SAVED, "home/.profile", SAVER},
    {"another user's dangling link", {{OTHER, link_page_to_nothing}}, SAVER, "page.html",
     REFUSED, SAVED, "home/new.html", SAVER},
    {"root saves through another user's link", {{OTHER, link_picture_to_root_file}}, ROOT,
     "s.png", REFUSED, SAVED, "rootonly/x", ROOT},
    {"the saver's own link to another user's link, a chain",
     {{OTHER, link_page_to_profile}, {SAVER, link_mine_to_page}}, SAVER, "mine.html", REFUSED,
     SAVED, "home/.profile", SAVER},
    {"the saver's own link", {{SAVER, link_mine_to_notes}}, SAVER, "mine.html", SAVED, SAVED,
     "home/notes.txt", SAVER},
    {"a link of the folder's owner", {{ROOT, link_mine_to_notes}}, SAVER, "mine.html", SAVED,
     SAVED, "home/notes.txt", SAVER},
    // Things at the name the temporary file once had: a save never opens a file it did
    // not make, so none of them is touched or waited for.
    {"a FIFO", {{SAVER, plant_level}, {OTHER, fifo_at_fixed_name}}, SAVER, "level.txt", SAVED,
     SAVED, "@/level.txt", SAVER},
    {"a hard link to the saver's other file",
     {{SAVER, plant_level}, {ROOT, hard_link_at_fixed_name}}, SAVER, "level.txt", SAVED, SAVED,
     "@/level.txt", SAVER},
    {"another user's file open to all, root saves",
     {{SAVER, plant_level}, {OTHER, writable_file_at_fixed_name}}, ROOT, "level.txt", SAVED,
     SAVED, "@/level.txt", SAVER},
    {"another user's file open to all, the saver saves",
     {{SAVER, plant_level}, {OTHER, writable_file_at_fixed_name}}, SAVER, "level.txt", SAVED,
     SAVED, "@/level.txt", SAVER},
    {"a link", {{SAVER, plant_level}, {OTHER, link_at_fixed_name}}, SAVER, "level.txt", SAVED,
     SAVED, "@/level.txt", SAVER},
    {"a teammate's leftover", {{SAVER, plant_level}, {OTHER, leftover_at_fixed_name}}, SAVER,
     "level.txt", SAVED, SAVED, "@/level.txt", SAVER},
    // A teammate's level the team may write: another member's save keeps its group, also
    // where the folder does not hand its group to new files.
    {"a teammate's level", {{OTHER, plant_teammates_level}}, SAVER, "level.txt", FORBIDDEN,
     SAVED, "@/level.txt", SAVER},
};

struct Folder {
  const char *name;
  mode_t mode;
  bool sticky;
};
const Folder FOLDERS[] = {
    {"sticky", 01777, true},
    {"group", 02770, false},
    {"group-without-set-group-id", 0770, false},  // new files get their maker's group
};

// The scratch area: the saver's home with two files of theirs, root's private folder
// with one, and the shared folder, empty.
struct SharedFolders : testing::TestWithParam<FileSystem> {
  TestFolder scratch;
  const std::string area = scratch.path;
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "making two users to try these attacks needs root";
    ASSERT_FALSE(area.empty());
    ASSERT_EQ(chmod(area.c_str(), 0755), 0);
    set_catalogue({{"A", 'a', 0, 0, 1, 1}, {"B", 'b', 1, 0, 1, 1}});
    ASSERT_TRUE(create_level(2, 2));
    place_tile(1, 0, 1);
    place_tile(0, 1, 1);
    std::string path = area;
    ChildEnd reached = run_as(SAVER, UNNAMED_FILES, [&] { return access(path.c_str(), X_OK); });
    if (!reached.ended || reached.status != 0)
      GTEST_SKIP() << "another user cannot reach " << area << " (set TMPDIR to a folder "
                   << "everyone may search)";
  }

  // Makes the area afresh with `folder` as the shared folder.
  void make_area(const Folder &folder) {
    empty_folder(area);
    mkdir((area + "/home").c_str(), 0755);
    write_file(area + "/home/.profile", "the saver's profile\n");
    write_file(area + "/home/notes.txt", "the saver's notes\n");
    mkdir((area + "/rootonly").c_str(), 0700);
    write_file(area + "/rootonly/x", "root's file\n");
    for (const char *file : {"/home", "/home/.profile", "/home/notes.txt"})
      chown((area + file).c_str(), SAVER_UID, SAVER_UID);
    std::string shared = area + "/" + folder.name;
    mkdir(shared.c_str(), 0700);
    chown(shared.c_str(), 0, TEAM_GID);
    chmod(shared.c_str(), folder.mode);
  }
};

INSTANTIATE_TEST_SUITE_P(, SharedFolders, testing::Values(UNNAMED_FILES, NAMED_FILES_ONLY),
                         file_system_name);

TEST_P(SharedFolders, NobodyElseCanRedirectStallOrTakeOverASave) {
  for (const Folder &folder : FOLDERS) {
    for (const Attack &a : ATTACKS) {
      SCOPED_TRACE(std::string(folder.name) + " folder: " + a.description);
      make_area(folder);
      const std::string shared = area + "/" + folder.name;
      for (const Plant &p : a.plants) {
        ChildEnd planted = run_as(p.who, UNNAMED_FILES, [&] { return p.plant(shared) ? 1 : 0; });
        ASSERT_TRUE(planted.ended && planted.status == 0) << "could not plant";
      }
      // Someone holds a lock on every regular file planted at the old name while the save
      // runs; a save that took one would wait for it.
      // (Not the FIFO: a reader of it would let a writer's open through.)
      struct stat planted;
      const std::string fixed = shared + "/" + OLD_FIXED_NAME;
      int held = lstat(fixed.c_str(), &planted) == 0 && S_ISREG(planted.st_mode)
                     ? open(fixed.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK)
                     : -1;
      if (held >= 0) {
        ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
      }
      const Outcome outcome = folder.sticky ? a.inSticky : a.inGroup;
      const std::string changed =
          a.changed[0] == '@' ? folder.name + std::string(a.changed + 1) : a.changed;
      std::map<std::string, std::string> expected = tree_of(area);
      if (outcome == SAVED) expected[changed] = LEVEL_TEXT;
      struct stat before = {};
      stat((area + "/" + changed).c_str(), &before);
      // A descriptor of the old file, opened before the save: it must not reach the new one.
      int earlier = outcome == SAVED ? open((area + "/" + changed).c_str(), O_WRONLY | O_NOFOLLOW)
                                     : -1;

      const std::string target = shared + "/" + a.saved;
      ChildEnd save = run_as(a.saver, GetParam(),
                             [&] { return save_level(target.c_str()) ? 0 : errno; });
      EXPECT_TRUE(save.ended) << "the save did not end in 10 s";
      EXPECT_TRUE(WIFEXITED(save.status)) << "status " << save.status;
      const int saveErrno = WEXITSTATUS(save.status);
      if (earlier >= 0) {
        EXPECT_EQ(write(earlier, "late\n", 5), 5);
        close(earlier);
      }
      if (held >= 0) close(held);
      if (outcome != SAVED) {
        EXPECT_EQ(saveErrno, outcome == REFUSED ? LINK_NOT_FOLLOWED : EPERM) << strerror(saveErrno);
        EXPECT_EQ(tree_of(area), expected);
        continue;
      }
      EXPECT_EQ(saveErrno, 0) << strerror(saveErrno);
      EXPECT_EQ(tree_of(area), expected);
      struct stat after = {};
      EXPECT_EQ(stat((area + "/" + changed).c_str(), &after), 0);
      EXPECT_NE(after.st_ino, before.st_ino) << "the saved file is no new inode";
      EXPECT_EQ(after.st_nlink, 1u);
      EXPECT_EQ(after.st_uid, uid_of(a.owner));
      if (before.st_ino != 0) {
        EXPECT_EQ(after.st_gid, before.st_gid) << "the file's group was not kept";
      }
    }
  }
}

}  // namespace
