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

// The first line of --help, and all that a command line the editor cannot take prints.
static const char USAGE[] = "usage: tarnby-ed [OPTION]... [LEVEL]\n";

static const char HELP[] =
    "\n"
    "Opens the Tarnby Level Editor, and the level file LEVEL in it when one is named (a\n"
    "name that does not exist starts a new 30 x 17 level that Save writes there). It\n"
    "reads the game's tile catalogue \"Scenery.txt\" and sprite sheet \"gfx.png\" from\n"
    "the working directory, so start it in the game's folder; File > Open... and Save\n"
    "As... begin there too. When another program changes either file, or the level,\n"
    "the editor reads it again. Progress and diagnostic lines go to standard output.\n"
    "\n"
    "  --help             print this and exit\n"
    "  --version          print the version and exit\n"
    "\n"
    "The toolkit's window options are accepted too, among them:\n"
    "  -display HOST:N    the X display to open the window on\n"
    "  -geometry +X+Y     where the window opens\n"
    "  -scheme NAME       the widgets' look: none, plastic, gtk+ or gleam\n"
    "  -title TITLE       the window's title\n"
    "  -iconic            start iconified\n"
    "\n"
    "Two levels, or an option that is neither the editor's nor the toolkit's, print the\n"
    "usage line on standard error and end with status 2.\n";

static const char *levelArgument;  // the level named on the command line; null for none
static bool secondLevel;           // more than one was named
static bool optionsEnded;          // "--" was seen: every argument after it is a level

// Answers --help and --version before anything of the start-up runs; true when it did.
// Any argument counts, as in GNU programs: the toolkit's own options have one dash.
static bool answer_information_option(int argc, char **argv) {
  for (int i = 1; i < argc && strcmp(argv[i], "--") != 0; i++) {
    if (strcmp(argv[i], "--help") == 0) {
      fputs(USAGE, stdout);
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

// The toolkit's parser offers it every argument before trying its own options: a word
// that is no option names the level. 1 when it took the argument, 0 to leave it to the
// toolkit, which refuses what it does not know.
static int take_level_argument(int, char **argv, int &i) {
  const char *word = argv[i];
  if (!optionsEnded && strcmp(word, "--") == 0) {
    optionsEnded = true;
  } else if (optionsEnded || word[0] != '-') {
    // A second level is taken too, so that no later word is read as an option.
    if (levelArgument) secondLevel = true;
    levelArgument = word;
  } else {
    return 0;
  }
  i++;
  return 1;
}

// Whether the command line holds nothing but the toolkit's options and at most one level.
static bool read_command_line(int argc, char **argv) {
  int next = 1;
  return Fl::args(argc, argv, next, take_level_argument) == argc && !secondLevel;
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
  if (!read_command_line(argc, argv)) {
    fputs(USAGE, stderr);
    return 2;
  }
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
  // The toolkit applies the window options it read above.
  window->show(argc, argv);
  start_recovery();
  if (levelArgument) open_level_at_start(levelArgument);
  start_watching();
  int status = Fl::run();
  // The loop ends when the window was closed, after its question let any unsaved changes go.
  discard_recovery();
  return status;
}
