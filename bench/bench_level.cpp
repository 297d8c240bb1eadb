// The level model's benchmarks: saving beside the cost of writing the same bytes
// plainly, undo of large groups, one record per paint, and the two readers.
#include <cstdio>
#include <vector>

#include "bench/bench.h"
#include "bench/fixture.h"
#include "catalogue/catalogue.h"
#include "level/level.h"

static const int SAVE_SIZE = 1024;

static void save_map(benchmark::State &state) {
  use_painted_map(SAVE_SIZE, SAVE_SIZE);
  for (auto _ : state) {
    if (!save_level("saved.txt")) {
      state.SkipWithError("save_level failed");
      break;
    }
  }
}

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
static void save_floor(benchmark::State &state) {
  use_painted_map(SAVE_SIZE, SAVE_SIZE);
  std::vector<char> bytes;
  if (save_level("saved.txt")) bytes = read_file("saved.txt");
  if (bytes.size() != static_cast<size_t>(SAVE_SIZE) * (SAVE_SIZE + 1)) {
    state.SkipWithError("no saved level to copy");
    return;
  }
  for (auto _ : state) {
    FILE *out = fopen("floor.tmp", "w");
    bool written = out && fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    written = out && fclose(out) == 0 && written;
    if (!written || rename("floor.tmp", "floor.txt") != 0) {
      state.SkipWithError("writing the floor's file failed");
      break;
    }
  }
}

// One group of `records` single-cell paints; each iteration undoes it whole, and the
// redo that puts it back is not timed.
static void undo_group(benchmark::State &state, int records) {
  use_painted_map(SAVE_SIZE, SAVE_SIZE);
  for (int k = 0; k < records; k++) {
    int x = k % SAVE_SIZE, y = k / SAVE_SIZE % SAVE_SIZE;
    paint_tile(x, y, PAINT_ENTRY);
  }
  for (auto _ : state) {
    undo_edits();
    state.PauseTiming();
    if (redoStack.size() != static_cast<size_t>(records)) {
      state.SkipWithError("undo did not take the whole group");
      break;
    }
    redo_edits();
    state.ResumeTiming();
  }
  clear_history();
}

static void undo_10000(benchmark::State &state) { undo_group(state, 10000); }
static void undo_100000(benchmark::State &state) { undo_group(state, 100000); }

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
  add_benchmark("save_level/1024x1024", save_map);
  add_benchmark("save_floor_fwrite_rename/1024x1024", save_floor);
  add_benchmark("undo_edits/10000_records", undo_10000);
  add_benchmark("undo_edits/100000_records", undo_100000);
  add_benchmark("record_edit/1x1", record_1x1)->Unit(benchmark::kNanosecond);
  add_benchmark("record_edit/3x3", record_3x3)->Unit(benchmark::kNanosecond);
  add_benchmark("load_scenery/256_sections", load_settings);
  add_benchmark("load_level/30x17", load_map);
}
