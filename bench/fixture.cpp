// Writes the bench's demo data with our own code (no file of any other program is
// used) and paints maps through the level model's own place_tile, so every grid the
// benchmarks draw, save or undo is one the editor could have made.
#include "bench/fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "files/png_write.h"
#include "level/level.h"

static const int SHEET_WIDTH = 512;
static const int SHEET_HEIGHT = 17 * 70;   // room for the reader's fixed graphics in row 68

[[noreturn]] static void give_up(const char *what) {
  perror(what);
  exit(1);
}

// Printable and never a line end, so every short form survives a level file.
static char short_form(int entry) { return static_cast<char>(33 + entry % 94); }

// Every eighth tile covers 2 x 2 cells, so the level reader's continuation rules run.
static bool is_large(int entry) { return entry % 8 == 0; }

static void write_scenery() {
  FILE *out = fopen("Scenery.txt", "w");
  if (!out) give_up("Scenery.txt");
  fprintf(out, "// Bench catalogue: %d sections\n", BENCH_SECTIONS);
  fprintf(out, "[Sky]\nShortForm = .\nType = BackGround\nOver = 29\nDown = 9\n"
               "Width = 0\nHeight = 0\n\n");
  for (int i = 1; i < BENCH_SECTIONS; i++) {
    fprintf(out, "[Tile %d]\nShortForm = %c\nType = %s\nOver = %d\nDown = %d\n", i,
            short_form(i), i % 8 == 1 || i % 8 == 2 ? "SolidGround" : "BackGround", i % 30,
            i / 30);
    fprintf(out, "Width = %d\nHeight = %d\n\n", is_large(i), is_large(i));
  }
  if (fclose(out) != 0) give_up("Scenery.txt");
}

// Shaped like a drawn sheet: a third of the blocks opaque ground, a third sprites on
// transparent ground with half-transparent edges, a third sprites on the key colour;
// colours vary from pixel to pixel, so no two cells compose alike.
static void sheet_pixel(int x, int y, unsigned char *p) {
  int block = (y / 17) * 32 + x / 17;
  int dx = x % 17 - 8, dy = y % 17 - 8;   // from the block's centre
  int distance = dx * dx + dy * dy;
  unsigned noise = static_cast<unsigned>(x * 2654435761u ^ y * 40503u);
  p[0] = static_cast<unsigned char>(block * 37 + x);
  p[1] = static_cast<unsigned char>(block * 11 + y * 3);
  p[2] = static_cast<unsigned char>(noise >> 13);
  p[3] = 255;
  if (block % 3 == 0 || distance < 36) return;
  if (block % 3 == 1) {
    p[3] = distance < 49 ? 128 : 0;
  } else if (distance >= 49) {
    p[0] = 0, p[1] = 255, p[2] = 0;
  }
}

static void write_sheet() {
  std::vector<unsigned char> pixels(static_cast<size_t>(SHEET_WIDTH) * SHEET_HEIGHT * 4);
  for (int y = 0; y < SHEET_HEIGHT; y++)
    for (int x = 0; x < SHEET_WIDTH; x++)
      sheet_pixel(x, y, &pixels[(static_cast<size_t>(y) * SHEET_WIDTH + x) * 4]);
  std::string error;
  if (!write_png_file("gfx.png", pixels.data(), SHEET_WIDTH, SHEET_HEIGHT, 4, error)) {
    fprintf(stderr, "gfx.png: %s\n", error.c_str());
    exit(1);
  }
}

// A painted level, its 2 x 2 tiles written as blocks of one character.
static void write_level() {
  FILE *out = fopen("level.txt", "w");
  if (!out) give_up("level.txt");
  for (int r = 0; r < SCREEN_ROWS; r++) {
    for (int p = 0; p < SCREEN_COLUMNS; p++) {
      int entry = 1 + ((p / 2) * 7 + (r / 2) * 13) % (BENCH_SECTIONS - 2);
      fputc(short_form(entry), out);
    }
    fputc('\n', out);
  }
  if (fclose(out) != 0) give_up("level.txt");
}

std::string make_bench_folder() {
  const char *tmp = getenv("TMPDIR");
  std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarnby-bench-XXXXXX";
  if (!mkdtemp(&folder[0])) give_up(folder.c_str());
  if (chdir(folder.c_str()) != 0) give_up(folder.c_str());
  write_scenery();
  write_sheet();
  write_level();
  return folder;
}

int divert_console() {
  fflush(stdout);
  int original = dup(STDOUT_FILENO);
  if (original < 0 || !freopen("console.txt", "w", stdout)) give_up("console.txt");
  return original;
}

void empty_console() {
  fflush(stdout);
  if (ftruncate(fileno(stdout), 0) != 0 || fseek(stdout, 0, SEEK_SET) != 0)
    give_up("console.txt");
}

// The single-cell entries, in catalogue order; painting picks among them by cell.
static std::vector<int> single_cell_entries() {
  std::vector<int> entries;
  for (int e = 1; e < tileCatalogue.lastEntry; e++)
    if (tileCatalogue.entries[e].width == 1 && tileCatalogue.entries[e].height == 1)
      entries.push_back(e);
  return entries;
}

// Every painted map made so far, kept so that the two sides of a ratio can take turns
// on their own maps without painting them afresh each time.
static std::vector<LevelMap> paintedMaps;

static std::vector<LevelMap>::iterator painted_map_in_use() {
  for (auto m = paintedMaps.begin(); m != paintedMaps.end(); ++m)
    if (m->graphicGrid == levelMap.graphicGrid && levelMap.graphicGrid) return m;
  return paintedMaps.end();
}

void forget_painted_map() {
  auto m = painted_map_in_use();
  if (m != paintedMaps.end()) paintedMaps.erase(m);
}

static void paint_varied_cells(const CellArea &cells);

static void put_view_in_the_middle() {
  levelMap.viewColumn = (levelMap.width - SCREEN_COLUMNS) / 2 > 0 ? (levelMap.width - SCREEN_COLUMNS) / 2 : 0;
  levelMap.viewRow = (levelMap.height - SCREEN_ROWS) / 2 > 0 ? (levelMap.height - SCREEN_ROWS) / 2 : 0;
}

void use_painted_map(int width, int height) {
  clear_history();
  for (const LevelMap &m : paintedMaps)
    if (m.width == width && m.height == height) {
      levelMap = m;
      put_view_in_the_middle();
      // The paint benchmarks paint over the visible cells; a view that showed one
      // graphic would compose it once and copy it, so its varied tiles are laid again.
      paint_varied_cells({levelMap.viewColumn, levelMap.viewRow, SCREEN_COLUMNS, SCREEN_ROWS});
      return;
    }
  // A kept map stays kept: create_level must not free it.
  if (painted_map_in_use() != paintedMaps.end()) levelMap = LevelMap{};
  if (!create_level(width, height)) give_up("create_level");
  paint_varied_cells({0, 0, width, height});
  put_view_in_the_middle();
  paintedMaps.push_back(levelMap);
}

// Lays the varied single-cell tiles of a painted map into `cells`.
static void paint_varied_cells(const CellArea &cells) {
  std::vector<int> entries = single_cell_entries();
  if (entries.empty()) {
    fprintf(stderr, "the catalogue has no single-cell tile\n");
    exit(1);
  }
  for (int y = cells.y; y < cells.y + cells.height; y++)
    for (int x = cells.x; x < cells.x + cells.width; x++)
      place_tile(x, y, entries[(x * 31 + y * 17) % entries.size()]);
}

long long status_bytes(pid_t pid, const char *field) {
  const std::string path = pid ? "/proc/" + std::to_string(pid) + "/status" : "/proc/self/status";
  FILE *in = fopen(path.c_str(), "r");
  if (!in) return 0;
  char line[256];
  long long kib = 0;
  size_t n = strlen(field);
  while (fgets(line, sizeof line, in))
    if (strncmp(line, field, n) == 0 && line[n] == ':') sscanf(line + n + 1, "%lld", &kib);
  fclose(in);
  return kib * 1024;
}
