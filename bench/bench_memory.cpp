// The editor's memory with a large map and a long history: the real main window with
// a 4096 x 4096 level and 100,000 drag paints recorded through the editor view, its
// peak resident size set beside the bytes that the grids and the records need.
#include <FL/Fl.H>

#include <cstdio>

#include "app/app.h"
#include "bench/fixture.h"
#include "catalogue/catalogue.h"
#include "level/level.h"
#include "testkit/xvfb.h"
#include "views/views.h"

static const int MAP_SIZE = 4096;
static const int PAINTS = 100000;
static const int FLUSH_EVERY = 100;   // the toolkit redraws once per this many events

static double mib(long long bytes) { return bytes / (1024.0 * 1024.0); }

int main() {
  make_bench_folder();
  FILE *report = fdopen(divert_console(), "w");
  if (!report || !start_xvfb()) return 1;
  load_scenery();
  load_sprite_sheet();
  Fl_Double_Window *window = make_main_window();
  window->end();
  if (!editorMap || !previewMap) {
    fprintf(stderr, "bench_memory: the main window has no map views\n");
    return 1;
  }
  window->show();
  window->wait_for_expose();
  Fl::flush();
  long long before = status_bytes(0, "VmRSS");

  if (!create_level(MAP_SIZE, MAP_SIZE)) return 1;
  selectedEntry = PAINT_ENTRY;
  Fl::e_state = FL_BUTTON1;
  for (int k = 0; k < PAINTS; k++) {
    Fl::e_x = editorMap->x() + 8 + CELL_PIXELS * (k % SCREEN_COLUMNS);
    Fl::e_y = editorMap->y() + 8 + CELL_PIXELS * (k / SCREEN_COLUMNS % SCREEN_ROWS);
    editorMap->handle(FL_DRAG);
    if (k % FLUSH_EVERY == 0) Fl::flush();
  }
  Fl::flush();

  long long grids = 2LL * MAP_SIZE * MAP_SIZE * sizeof(int);
  long long records = static_cast<long long>(undoStack.size()) * sizeof(EditRecord);
  long long peak = status_bytes(0, "VmHWM");
  fprintf(report, "memory/4096x4096_100000_paints: %zu records of %zu bytes\n", undoStack.size(),
          sizeof(EditRecord));
  fprintf(report, "  resident before the level:  %8.1f MiB\n", mib(before));
  fprintf(report, "  grids (2 x 4096 x 4096 ints): %6.1f MiB\n", mib(grids));
  fprintf(report, "  records:                    %8.1f MiB\n", mib(records));
  fprintf(report, "  peak resident size:         %8.1f MiB\n", mib(peak));
  fprintf(report, "  peak / (grids + records):   %8.3f\n",
          static_cast<double>(peak) / (grids + records));
  fprintf(report, "  (peak - before) / (grids + records): %.3f\n",
          static_cast<double>(peak - before) / (grids + records));
  fclose(report);
  return undoStack.size() == static_cast<size_t>(PAINTS) ? 0 : 1;
}
