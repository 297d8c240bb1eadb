// The level model's benchmarks: saving beside the cost of writing the same bytes
// durably, undo and redo of large groups, one record per paint, and the two readers.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdint>
#include <string>

#include "bench/bench.h"
#include "bench/fixture.h"
#include "catalogue/catalogue.h"
#include "files/regular_file.h"
#include "files/replace_file.h"
#include "level/level.h"

static const int SAVE_SIZE = 1024;

template <int WIDTH, int HEIGHT>
static void use_map() {
  use_painted_map(WIDTH, HEIGHT);
}

static void save_map() {
  if (!save_level("saved.txt")) fail_bench("save_level failed");
}

const Work saveLevel = {"save_level/1024x1024", use_map<SAVE_SIZE, SAVE_SIZE>, save_map};
static const Work saveScreen = {"save_level/30x17", use_map<SCREEN_COLUMNS, SCREEN_ROWS>,
                                save_map};

// What a save cannot beat: the bytes save_level wrote, written durably and nothing else
// that its guarantees need: one write into a new unnamed file in the same folder, fsync,
// a link under a name of its own, a rename over the target, fsync of the folder.
static std::string savedBytes;

template <int WIDTH, int HEIGHT>
static void use_saved_bytes() {
  use_map<WIDTH, HEIGHT>();
  save_map();
  if (!read_regular_file("saved.txt", SIZE_MAX, savedBytes) ||
      savedBytes.size() != static_cast<size_t>(WIDTH + 1) * HEIGHT)
    fail_bench("no saved level to copy");
}

static void write_floor() {
  int fd = open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  bool written = fd >= 0 && write_all(fd, savedBytes.data(), savedBytes.size()) && fsync(fd) == 0;
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  unlink("floor.tmp");  // a name of its own, as a save's fresh random one, never taken
  written = written && (linkat(fd, "", AT_FDCWD, "floor.tmp", AT_EMPTY_PATH) == 0 ||
                        linkat(AT_FDCWD, self.c_str(), AT_FDCWD, "floor.tmp", AT_SYMLINK_FOLLOW) == 0);
  written = fd >= 0 && close(fd) == 0 && written;
  int folder = -1;
  written = written && rename("floor.tmp", "floor.txt") == 0 &&
            (folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) >= 0 && fsync(folder) == 0;
  if (folder >= 0) close(folder);
  if (!written) fail_bench("writing the floor's file failed");
}

const Work saveFloor = {"save_floor_durable/1024x1024", use_saved_bytes<SAVE_SIZE, SAVE_SIZE>,
                        write_floor};
static const Work screenFloor = {"save_floor_durable/30x17",
                                 use_saved_bytes<SCREEN_COLUMNS, SCREEN_ROWS>, write_floor};

// Undo and redo of 100,000 single-cell paints, in one group or in ten groups of 10,000
// (a group is the records of one entry in a row): both sides touch the same records
// and the same memory, so their ratio shows only what a large group costs beyond its
// records. Each iteration undoes all of it and redoes it, so that the next finds it.
static const int UNDO_RECORDS = 100000;

template <int GROUPS>
static void paint_groups() {
  use_painted_map(SAVE_SIZE, SAVE_SIZE);
  for (int k = 0; k < UNDO_RECORDS; k++) {
    const int group = k / (UNDO_RECORDS / GROUPS);
    const int entry = group % 2 ? SECOND_PAINT_ENTRY : PAINT_ENTRY;
    paint_tile(k % SAVE_SIZE, k / SAVE_SIZE % SAVE_SIZE, entry);
  }
}

template <int GROUPS>
static void undo_and_redo() {
  for (int g = 0; g < GROUPS; g++) undo_edits();
  if (redoStack.size() != static_cast<size_t>(UNDO_RECORDS))
    fail_bench("undo did not take every group");
  for (int g = 0; g < GROUPS; g++) redo_edits();
}

const Work undoOneGroup = {"undo_redo_edits/100000_records_1_group", paint_groups<1>,
                           undo_and_redo<1>};
const Work undoTenGroups = {"undo_redo_edits/100000_records_10_groups", paint_groups<10>,
                            undo_and_redo<10>};

// One record_edit a call; the history is emptied, untimed, before it grows large.
static void record_block(benchmark::State &state, int size) {
  use_painted_map(SAVE_SIZE, SAVE_SIZE);
  int x = 0, calls = 0;
  for (auto _ : state) {
    record_edit(x, 100, size, size, PAINT_ENTRY);
    x = (x + 1) % SAVE_SIZE;
    if (++calls == 100000) {
      state.PauseTiming();
      clear_history();
      calls = 0;
      state.ResumeTiming();
    }
  }
  clear_history();
}

static void record_1x1(benchmark::State &state) { record_block(state, 1); }
static void record_3x3(benchmark::State &state) { record_block(state, 3); }

// load_scenery fills an empty catalogue only, so each call starts from the zero one
// the program starts with; the last call leaves the bench's catalogue as it was.
static void load_settings(benchmark::State &state) {
  empty_console();
  for (auto _ : state) {
    state.PauseTiming();
    tileCatalogue = TileCatalogue();
    state.ResumeTiming();
    load_scenery();
  }
  if (tileCatalogue.lastEntry != BENCH_SECTIONS - 1) state.SkipWithError("catalogue not loaded");
}

// Its console lines reach the file within the timed call; emptying it is not timed.
static void load_map(benchmark::State &state) {
  forget_painted_map();
  for (auto _ : state) {
    if (!load_level("level.txt")) {
      state.SkipWithError("load_level failed");
      break;
    }
    fflush(stdout);
    state.PauseTiming();
    empty_console();
    state.ResumeTiming();
  }
}

// A catalogue change on a large map: the lost cells counted, then every cell read again
// from its character in place and compared (what the editor does), against a Save of
// the same map. The catalogue is the same on both sides of the change, as when a section
// is added at the end of Scenery.txt: no cell changes its meaning, and the remap must
// still read and compare every one. The painted map is read once first, so that every
// turn starts from the same cells (the reader's, which the benchmarks that paint or draw
// this map then see too: their work does not depend on which graphics the cells show).
static const int REMAP_SIZE = 4096;

static void remap_map() {
  benchmark::DoNotOptimize(count_lost_cells(tileCatalogue));
  bool changed;
  if (!remap_level(tileCatalogue, &changed)) fail_bench("remap_level had no memory");
}

static void use_read_map() {
  use_map<REMAP_SIZE, REMAP_SIZE>();
  remap_map();
}

const Work remapLevel = {"remap_level/4096x4096", use_read_map, remap_map};
const Work saveLevel4096 = {"save_level/4096x4096", use_map<REMAP_SIZE, REMAP_SIZE>, save_map};

void register_level_benchmarks() {
  for (const Work *work : {&saveLevel, &saveFloor, &saveScreen, &screenFloor, &undoOneGroup,
                           &undoTenGroups, &remapLevel, &saveLevel4096})
    add_benchmark(*work);
  add_benchmark("record_edit/1x1", record_1x1)->Unit(benchmark::kNanosecond);
  add_benchmark("record_edit/3x3", record_3x3)->Unit(benchmark::kNanosecond);
  add_benchmark("load_scenery/256_sections", load_settings);
  add_benchmark("load_level/30x17", load_map);
}
