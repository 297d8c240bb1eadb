// The level model's benchmarks: saving beside the cost of writing the same bytes
// plainly, undo and redo of large groups, one record per paint, and the two readers.
#include <cstdio>
#include <vector>

#include "bench/bench.h"
#include "bench/fixture.h"
#include "catalogue/catalogue.h"
#include "level/level.h"

static const int SAVE_SIZE = 1024;

static void use_save_map() { use_painted_map(SAVE_SIZE, SAVE_SIZE); }

static void save_map() {
  if (!save_level("saved.txt")) fail_bench("save_level failed");
}

const Work saveLevel = {"save_level/1024x1024", use_save_map, save_map};

static std::vector<char> read_file(const char *path) {
  std::vector<char> bytes;
  if (FILE *in = fopen(path, "rb")) {
    char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, in)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    fclose(in);
  }
  return bytes;
}

// What a save cannot beat: the bytes save_level wrote, in one fwrite, then a rename.
static std::vector<char> savedBytes;

static void use_saved_bytes() {
  use_save_map();
  save_map();
  savedBytes = read_file("saved.txt");
  if (savedBytes.size() != static_cast<size_t>(SAVE_SIZE) * (SAVE_SIZE + 1))
    fail_bench("no saved level to copy");
}

static void write_floor() {
  FILE *out = fopen("floor.tmp", "w");
  bool written = out && fwrite(savedBytes.data(), 1, savedBytes.size(), out) == savedBytes.size();
  written = out && fclose(out) == 0 && written;
  if (!written || rename("floor.tmp", "floor.txt") != 0) fail_bench("writing the floor's file failed");
}

const Work saveFloor = {"save_floor_fwrite_rename/1024x1024", use_saved_bytes, write_floor};

// One group of `records` single-cell paints; each iteration undoes it whole and redoes
// it, so that the next iteration finds it again.
template <int RECORDS>
static void paint_group() {
  use_painted_map(SAVE_SIZE, SAVE_SIZE);
  for (int k = 0; k < RECORDS; k++) paint_tile(k % SAVE_SIZE, k / SAVE_SIZE % SAVE_SIZE, PAINT_ENTRY);
}

template <int RECORDS>
static void undo_and_redo() {
  undo_edits();
  if (redoStack.size() != static_cast<size_t>(RECORDS)) fail_bench("undo did not take the whole group");
  redo_edits();
}

const Work undo10000 = {"undo_redo_edits/10000_records", paint_group<10000>, undo_and_redo<10000>};
const Work undo100000 = {"undo_redo_edits/100000_records", paint_group<100000>,
                         undo_and_redo<100000>};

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

void register_level_benchmarks() {
  for (const Work *work : {&saveLevel, &saveFloor, &undo10000, &undo100000}) add_benchmark(*work);
  add_benchmark("record_edit/1x1", record_1x1)->Unit(benchmark::kNanosecond);
  add_benchmark("record_edit/3x3", record_3x3)->Unit(benchmark::kNanosecond);
  add_benchmark("load_scenery/256_sections", load_settings);
  add_benchmark("load_level/30x17", load_map);
}
