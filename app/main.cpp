// The editor's entry point: loads the engine's settings and sprite sheet, builds the main
// window and runs the toolkit's event loop until no window is shown any more.
#include <FL/Fl.H>
#include <FL/Fl_PNG_Image.H>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "app/app.h"
#include "catalogue/catalogue.h"
#include "packaging/window_icons.h"
#include "views/views.h"

static const char HELP[] =
    "usage: tarnby-ed [OPTION]...\n"
    "\n"
    "Opens the Tarnby Level Editor. It reads the game's tile catalogue \"Scenery.txt\"\n"
    "and sprite sheet \"gfx.png\" from the working directory once at start, so start\n"
    "it in the game's folder; File > Open... and Save As... begin there too. Progress\n"
    "and diagnostic lines go to standard output.\n"
    "\n"
    "  --help             print this and exit\n"
    "  --version          print the version and exit\n"
    "\n"
    "The toolkit's window options are accepted too, among them:\n"
    "  -display HOST:N    the X display to open the window on\n"
    "  -geometry +X+Y     where the window opens\n"
    "  -scheme NAME       the widgets' look: none, plastic, gtk+ or gleam\n"
    "  -title TITLE       the window's title\n"
    "  -iconic            start iconified\n";

// Answers --help and --version before anything of the start-up runs; true when it did.
// Any argument counts, as in GNU programs: the toolkit's own options have one dash.
static bool answer_information_option(int argc, char **argv) {
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--help") == 0) {
      fputs(HELP, stdout);
      return true;
    }
    if (strcmp(argv[i], "--version") == 0) {
      fputs("tarnby-ed " TARNBY_VERSION "\n", stdout);
      return true;
    }
  }
  return false;
}

// The desktop pairs the window with its menu entry by its class (the entry's
// StartupWMClass) and shows the installed icon with it. Both must be set before the
// window is shown: the toolkit hands them to the window system when it maps the window.
static void introduce_to_the_desktop(Fl_Window *window) {
  window->xclass("tarnby-ed");
  std::vector<std::unique_ptr<Fl_PNG_Image>> pictures;
  std::vector<const Fl_RGB_Image *> icons;
  for (int i = 0; i < WINDOW_ICON_COUNT; i++) {
    // No name, so that the toolkit files no shared image for it.
    pictures.emplace_back(new Fl_PNG_Image(nullptr, WINDOW_ICONS[i].bytes, WINDOW_ICONS[i].size));
    if (pictures.back()->w() > 0) icons.push_back(pictures.back().get());
  }
  window->icons(icons.data(), static_cast<int>(icons.size()));  // the toolkit copies them
}

int main(int argc, char **argv) {
  if (answer_information_option(argc, argv)) return 0;
  // Whoever reads the console sees each turn's lines as the turn ends, the catalogue
  // messages that end without a line feed among them.
  buffer_console();
  // A save past a file-size limit must fail like a full disk, with its reason in the
  // alert and the old file whole, not end the editor and lose the map.
  signal(SIGXFSZ, SIG_IGN);
  load_scenery();
  // Before any widget: the palette cuts its button images from the sheet while it is built.
  load_sprite_sheet();
  Fl_Double_Window *window = make_main_window();
  window->end();
  introduce_to_the_desktop(window);
  // The toolkit interprets its standard window options; the editor reads none itself.
  window->show(argc, argv);
  start_recovery();
  int status = Fl::run();
  // The loop ends when the window was closed, after its question let any unsaved changes go.
  discard_recovery();
  return status;
}
