// The editor's entry point: loads the engine's settings and sprite sheet, builds the main
// window and runs the toolkit's event loop until no window is shown any more.
#include <FL/Fl.H>

#include <cstdio>

#include "app/app.h"
#include "catalogue/catalogue.h"
#include "views/views.h"

int main(int argc, char **argv) {
  // Unbuffered even into a pipe: whoever reads the console sees each line at once, and
  // also the catalogue messages that end without a line feed.
  setvbuf(stdout, nullptr, _IONBF, 0);
  load_scenery();
  // Before any widget: the palette cuts its button images from the sheet while it is built.
  load_sprite_sheet();
  Fl_Double_Window *window = make_main_window();
  window->end();
  // The toolkit interprets its standard window options; the editor reads none itself.
  window->show(argc, argv);
  return Fl::run();
}
