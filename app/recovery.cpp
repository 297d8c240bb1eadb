// Unsaved work kept for the next start: the questions and alerts about it, and when the
// store (level/recovery_store.h) is asked to bring this editor's recovery file up to
// date. Once a turn of the event loop, just before the toolkit draws, whatever changed
// is written to the file: every paint the view shows is in the file (the page cache) by
// then, so a kill, or the toolkit's exit when the X connection is lost, loses none. The
// file is synced to the disk at most every SYNC_SECONDS while changes come, never once a
// paint. A write the disk refuses leaves the last whole file in place; it is tried again
// every RETRY_SECONDS, and said once.
#include <FL/Fl.H>
#include <FL/fl_ask.H>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/recovery_list.h"
#include "files/replace_file.h"
#include "level/recovery_store.h"

const double SYNC_SECONDS = 2.0;   // the most a power cut may take
const double RETRY_SECONDS = 5.0;  // between tries while the store takes nothing

static RecoveryStore store;

// When the store is asked, and what the user was told.
static struct {
  bool keeping;                 // between start_recovery and stop_recovery
  bool syncDue;                 // a sync is set for SYNC_SECONDS after the first unsynced write
  bool failing;                 // the last keep failed: only the retry timer tries again
  bool told;                    // the failure was said; once a run
  int cause;
  int listening;                // this file's place on the map's listener list; -1: none
} shell = {false, false, false, false, 0, -1};

static void sync_recovery(void *) {
  shell.syncDue = false;
  sync_recovery_file(store);
}

static void retry_recovery(void *) { shell.failing = false; }

static std::string store_path() {
  if (!store.where.empty()) return store.where;
  const std::string state = recovery_state_folder();
  return (state.empty() ? "~/.local/state" : state) + "/tarnby-ed/recovery";
}

static void tell_recovery_failed(void *) {
  flush_console();
  fl_alert("Unsaved work cannot be kept for recovery in '%s' (%s).\n%s", store_path().c_str(),
           strerror(shell.cause),
           store.ownFd >= 0 ? "The recovery file keeps the work up to then; it is brought up "
                              "to date once it can be written again."
                            : "Until that changes, only a Save keeps it.");
}

static void keep_recovery_current(void *);

// While a snapshot is written off the event loop, its end is looked for at this pace
// too, so that its file takes the old one's place even when no event comes.
const double SNAPSHOT_POLL_SECONDS = 0.05;

static void poll_snapshot(void *) {
  keep_recovery_current(nullptr);
  if (recovery_snapshot_running(store)) Fl::repeat_timeout(SNAPSHOT_POLL_SECONDS, poll_snapshot);
}

// Run by the toolkit once a turn of its event loop, before it draws.
static void keep_recovery_current(void *) {
  if (!shell.keeping) return;
  if (changeCount == 0) {
    // Saved (or undone to the saved state): the file holds the level under a name no
    // start offers.
    if (!keep_saved_recovery_file(store)) let_recovery_file_go(store, true);
    return;
  }
  if (shell.failing) return;
  const int fileBefore = store.ownFd;
  const size_t bytesBefore = store.wholeBytes;
  if ((store.folder >= 0 || open_recovery_store(store, true)) &&
      keep_recovery_file(store, levelPath, levelComments, levelFile)) {
    // Journal records, and a new file (a snapshot off the event has its bytes synced,
    // not its name), wait for the timer.
    const bool written = store.ownFd != fileBefore || store.wholeBytes != bytesBefore;
    if (written && !shell.syncDue) {
      shell.syncDue = true;
      Fl::add_timeout(SYNC_SECONDS, sync_recovery);
    }
    if (recovery_snapshot_running(store) && !Fl::has_timeout(poll_snapshot))
      Fl::add_timeout(SNAPSHOT_POLL_SECONDS, poll_snapshot);
    return;
  }
  shell.cause = errno;
  shell.failing = true;
  Fl::add_timeout(RETRY_SECONDS, retry_recovery);
  if (!shell.told) Fl::add_timeout(0.0, tell_recovery_failed);
  shell.told = true;
}

void discard_recovery() { let_recovery_file_go(store, true); }

void note_blank_map() { note_recovery_blank_map(store); }

// ---- At start: the files of editors that ended ----

// The answers in the toolkit's order: Escape gives the first, Enter the second.
enum RecoveryAnswer { LATER = 0, RECOVER = 1, DISCARD = 2 };

// The file a Save of the level would write now, links resolved: lines of their own.
static std::string save_target_lines(const RecoveryTexts &texts) {
  if (texts.path.empty()) return "";
  std::string target;
  if (!find_save_target(texts.path.c_str(), &target))
    return std::string("\nA Save cannot write it now: ") + save_error_text(errno) + ".";
  return "\n" + path_lines("A Save writes it to ", target.c_str(), "");
}

static RecoveryAnswer ask_about(const HeldRecoveryFile &held) {
  const RecoveryHeader &header = held.header;
  char when[64];
  strftime(when, sizeof when, "%Y-%m-%d %H:%M", localtime(&held.st.st_mtime));
  std::string notes;
  if (header.bytesIgnored > 0)
    notes += "\nIts last " + std::to_string(header.bytesIgnored) +
             " bytes were cut off; the work before them is recovered.";
  if (recovery_catalogue_changed(header))
    notes += "\n\"Scenery.txt\" has changed since: its cells are read again from their "
             "characters.";
  const char before[] = "An editor that ended left unsaved work here: ";
  const std::string level = header.texts.path.empty()
                                ? std::string(before) + "a level without a name,"
                                : path_lines(before, header.texts.path.c_str(), ",");
  const std::string kept =
      path_lines("It is kept as ", (store.where + "/" + held.name).c_str(), ".");
  flush_console();
  return static_cast<RecoveryAnswer>(
      fl_choice("%s\n%d x %d cells, last changed %s.%s\n%s%s\n"
                "Recover it? Later keeps it for the next start.",
                "Later", "Recover", "Discard", level.c_str(), header.width, header.height, when,
                save_target_lines(header.texts).c_str(), kept.c_str(), notes.c_str()));
}

// Whether the user still wants a level whose cells, read under this "Scenery.txt",
// lose characters; asked before anything is applied.
static bool recover_despite(const UnclaimedCharacters &unclaimed) {
  flush_console();
  return fl_choice("%zu %s of the recovered level %s a character that no section of "
                   "\"Scenery.txt\" has now, the first at column %d, row %d:\n"
                   "%s as the empty tile.\nRecover it so? Later keeps it for the next start.",
                   "Later", "Recover", nullptr, unclaimed.count,
                   unclaimed.count == 1 ? "cell" : "cells", unclaimed.count == 1 ? "holds" : "hold",
                   unclaimed.firstColumn, unclaimed.firstRow,
                   unclaimed.count == 1 ? "It would read" : "They would read") == RECOVER;
}

// Builds the level of `held` and hands it to the commands; its file goes once this
// editor's own file holds the level.
static void recover(HeldRecoveryFile &held) {
  LevelMap map = {};
  if (!build_recovered_map(held, map)) {
    flush_console();
    fl_alert("The level of '%s' is too large to recover now; it is kept for a later start.",
             held.name.c_str());
    return;
  }
  std::string().swap(held.bytes);
  if (recovery_catalogue_changed(held.header)) {
    const UnclaimedCharacters unclaimed = find_unclaimed_characters(map);
    if (unclaimed.count > 0 && !recover_despite(unclaimed)) {
      delete[] map.graphicGrid;
      delete[] map.entryGrid;
      return;
    }
    read_level_characters(map);
  }
  adopt_recovered_level(map, held.header.texts);
  // Its file goes on as this editor's own; where it cannot, it goes once this editor's
  // own file holds the level.
  if (adopt_recovered_file(store, &held)) return;
  keep_recovery_current(nullptr);
  if (store.ownFd >= 0) remove_recovery_file(store, held);
}

// Holds the store's files that no running editor holds, for one question about them
// all; a file that cannot be read is set aside (or left) with an alert, and not held.
static std::vector<HeldRecoveryFile> hold_offered_files() {
  std::vector<HeldRecoveryFile> offered;
  for (const std::string &name : recovery_file_names(store)) {
    if (name == store.ownName) continue;
    HeldRecoveryFile held;
    // The lock is held until the answer, so that two starts never offer one file.
    if (!hold_recovery_file(store, name, &held)) continue;
    if (held.why.empty()) {
      offered.push_back(std::move(held));
      continue;
    }
    std::string aside;
    const bool setAside = set_aside_recovery_file(store, held, &aside);
    flush_console();
    fl_alert("%s\ncould not be read: %s.\n%s%s%s",
             path_lines("The recovery file ", (store.where + "/" + name).c_str(), "").c_str(),
             held.why.c_str(), setAside ? "It was set aside as '" : "",
             setAside ? aside.c_str() : "It was left where it is", setAside ? "'." : ".");
    release_recovery_file(&held);
  }
  return offered;
}

// One question about the files `offered`, each asked about once: the question of one
// file, or the list of them all. A file kept stays in the store for a later start.
static void offer(std::vector<HeldRecoveryFile> &offered) {
  if (offered.size() == 1) {
    switch (ask_about(offered[0])) {
      case RECOVER: recover(offered[0]); break;
      case DISCARD: remove_recovery_file(store, offered[0]); break;
      case LATER:
      default: break;
    }
    return;
  }
  flush_console();
  const RecoveryList answer = ask_which_to_recover(offered, store.where);
  for (size_t discarded : answer.discarded) remove_recovery_file(store, offered[discarded]);
  if (answer.recovered >= 0) recover(offered[answer.recovered]);
}

void start_recovery() {
  // Kept from the first question on: a level recovered is written to this editor's own
  // file before the file it came from goes.
  shell.keeping = true;
  if (shell.listening < 0)
    shell.listening = listen_to_map({[](const CellArea &cells) { note_recovery_cells(store, cells); },
                                     [] { note_recovery_map_replaced(store); }});
  if (store.folder < 0) open_recovery_store(store, false);
  int working = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (working >= 0) {
    adopt_old_recovery_files(store, working);
    close(working);
  }
  std::vector<HeldRecoveryFile> offered = hold_offered_files();
  if (!offered.empty()) offer(offered);
  for (HeldRecoveryFile &held : offered) release_recovery_file(&held);
  if (!Fl::has_check(keep_recovery_current)) Fl::add_check(keep_recovery_current);
}

void stop_recovery() {
  let_recovery_file_go(store, true);
  Fl::remove_check(keep_recovery_current);
  Fl::remove_timeout(sync_recovery);
  Fl::remove_timeout(retry_recovery);
  Fl::remove_timeout(poll_snapshot);
  shell.syncDue = shell.failing = false;
  shell.keeping = false;
  stop_listening_to_map(shell.listening);
  shell.listening = -1;
}
