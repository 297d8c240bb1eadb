// Takes the README's picture of the real editor: started in a folder holding the demo
// data, a sample level opened through File > Open as a user would, the window read back.
// Usage: tarnby-screenshot OUT.png   (docs/screenshot.png is made this way)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/gui/harness.h"

static const char *const SHOWN_LEVEL = "meadow.txt";

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
    return 2;
  }
  setenv("TARNBY_BUILD_DIR", TARNBY_BUILD_DIR, 0);
  EditorRun run;
  const std::string folder = scratch_folder(run);
  bool ok = copy_demo_file(folder, "Scenery.txt") && copy_demo_file(folder, "gfx.png") &&
            copy_demo_file(folder, SHOWN_LEVEL) && launch_editor(run, folder) &&
            wait_for_editor_window(run) && wait_for_first_frame(run.window) &&
            open_level(run, SHOWN_LEVEL) && park_pointer(run.window) &&
            write_pixels_png(read_steady_pixels(run.window, 0, 0, 720, 553), argv[1]);
  ok = close_window(run.window) && wait_for_exit(run) == 0 && ok;
  if (!ok) fprintf(stderr, "%s: no screenshot taken\n", argv[0]);
  return ok ? 0 : 1;
}
