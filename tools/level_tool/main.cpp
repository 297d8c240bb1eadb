// tarnby-level: renders a level to PNG as the editor view shows it, and checks levels
// against the game's tile catalogue, for level designers and their build scripts.
// Standard output carries only findings and help; errors are one line on standard error.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "level/level.h"
#include "tools/level_tool/assets.h"
#include "tools/level_tool/level_check.h"
#include "tools/level_tool/png_write.h"
#include "views/compose.h"

namespace {

const int EXIT_CLEAN = 0;
const int EXIT_FINDINGS = 1;
const int EXIT_CANNOT_RUN = 2;

const char MAIN_HELP[] =
    "usage: tarnby-level render [--assets DIR] [--preview PREVIEW.png] LEVEL OUT.png\n"
    "       tarnby-level check [--assets DIR] LEVEL...\n"
    "\n"
    "render  writes the 480 x 272 picture that the editor view shows for LEVEL\n"
    "check   prints one line per finding in each LEVEL, FILE:LINE:COLUMN: message\n"
    "\n"
    "Both read \"Scenery.txt\" and \"gfx.png\" (render only) from the working directory,\n"
    "or from DIR. \"tarnby-level COMMAND --help\" tells more; \"tarnby-level --version\"\n"
    "prints the version.\n";

const char RENDER_HELP[] =
    "usage: tarnby-level render [--assets DIR] [--preview PREVIEW.png] LEVEL OUT.png\n"
    "\n"
    "Reads LEVEL as the editor's reader reads it and writes OUT.png, the 480 x 272\n"
    "picture of the editor view at the level's top-left corner, pixel for pixel.\n"
    "\n"
    "  --assets DIR           read \"Scenery.txt\" and \"gfx.png\" from DIR, not from\n"
    "                         the working directory\n"
    "  --preview PREVIEW.png  also write the preview's picture, one pixel a cell\n"
    "\n"
    "Each picture replaces its file whole or not at all. Exit status: 0 written,\n"
    "2 something could not be read or written (one line on standard error).\n";

const char CHECK_HELP[] =
    "usage: tarnby-level check [--assets DIR] LEVEL...\n"
    "\n"
    "Checks each LEVEL against the tile catalogue \"Scenery.txt\" (from the working\n"
    "directory, or from DIR) and prints one line per finding:\n"
    "\n"
    "  FILE:LINE:COLUMN: message\n"
    "\n"
    "Lines and columns count from 1, in bytes. The messages, and what they mean:\n"
    "\n"
    "  character 'C' is in no catalogue section; the editor reads it as the empty tile\n"
    "  character 'C' is in no catalogue section; the editor shows its fixed graphic but\n"
    "      saves it as the empty tile\n"
    "        (for u, v, x and z, whose graphics are built into the reader)\n"
    "  zero byte; the editor reads it as TILE\n"
    "  carriage return without line feed; the editor reads it as a cell: TILE\n"
    "  carriage return without line feed; the editor ignores it with the rest of the line\n"
    "  carriage return without line feed; the editor takes it as the end of the last line\n"
    "        (LF and CR LF are the line ends the editor knows)\n"
    "  N characters past column 30; the editor ignores them\n"
    "  N lines past line 17; the editor ignores them\n"
    "  incomplete W x H tile 'NAME': the editor shows its part at column X, row Y here\n"
    "  incomplete W x H tile 'NAME': the editor shows graphic G here\n"
    "        (the repeated characters around a cell of a multi-cell tile do not make\n"
    "        whole tiles; the second form when the cell's graphic is outside the tile)\n"
    "  no start point 'M' in the 30 x 17 cells the editor reads\n"
    "  another start point 'M' (the first is at LINE:COLUMN); the editor reads it as an\n"
    "      empty cell\n"
    "\n"
    "TILE is \"the empty tile\" or \"tile 'NAME'\"; a byte outside printable ASCII is\n"
    "named \"byte 0xHH\" in place of \"character 'C'\"; \"1 character\", \"1 line\" and\n"
    "\"it\" for a single one. Only the 30 x 17 cells the editor reads are checked.\n"
    "\n"
    "Exit status: 0 every level clean, 1 findings, 2 a level or the catalogue could\n"
    "not be read (one line on standard error; the other levels are still checked).\n";

void fail(const std::string &reason) { fprintf(stderr, "tarnby-level: %s\n", reason.c_str()); }

struct Arguments {
  std::string assets = ".";
  std::string preview;
  std::vector<std::string> files;
  bool help = false;
};

// Reads the options a subcommand takes (`preview` only for render) and the file names.
bool parse_arguments(int argc, char **argv, bool takesPreview, Arguments &args) {
  bool options = true;
  for (int i = 0; i < argc; i++) {
    std::string arg = argv[i];
    if (options && (arg == "--help" || arg == "-h")) {
      args.help = true;
    } else if (options && (arg == "--assets" || (takesPreview && arg == "--preview"))) {
      if (i + 1 == argc) {
        fail("option '" + arg + "' needs a value");
        return false;
      }
      (arg == "--assets" ? args.assets : args.preview) = argv[++i];
    } else if (options && arg == "--") {
      options = false;
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      fail("unknown option '" + arg + "' (see --help)");
      return false;
    } else {
      args.files.push_back(arg);
    }
  }
  return true;
}

// Composes `width` x `height` pixels with `compose` and writes them to `path`.
template <typename Compose>
bool write_picture(const std::string &path, int width, int height, Compose compose) {
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
  compose(pixels.data());
  std::string error;
  if (write_png(path, pixels.data(), width, height, error)) return true;
  fail(error);
  return false;
}

int render_command(int argc, char **argv) {
  Arguments args;
  if (!parse_arguments(argc, argv, true, args)) return EXIT_CANNOT_RUN;
  if (args.help) {
    fputs(RENDER_HELP, stdout);
    return EXIT_CLEAN;
  }
  if (args.files.size() != 2) {
    fail("render takes a level and a picture file (see --help)");
    return EXIT_CANNOT_RUN;
  }
  std::string error, bytes;
  std::unique_ptr<DecodedSheet> decoded;
  if (!load_catalogue(args.assets, error) || !load_sheet(args.assets, decoded, error) ||
      !read_level(args.files[0], bytes, error)) {
    fail(error);
    return EXIT_CANNOT_RUN;
  }
  const SheetImage sheet = sheet_view(decoded.get());
  if (!write_picture(args.files[1], VIEW_WIDTH, VIEW_HEIGHT,
                     [&](unsigned char *out) { compose_view(sheet, levelMap, out); }))
    return EXIT_CANNOT_RUN;
  if (!args.preview.empty() &&
      !write_picture(args.preview, levelMap.width, levelMap.height, [&](unsigned char *out) {
        compose_preview(sheet, levelMap, levelMap.width, levelMap.height, out);
      }))
    return EXIT_CANNOT_RUN;
  return EXIT_CLEAN;
}

int check_command(int argc, char **argv) {
  Arguments args;
  if (!parse_arguments(argc, argv, false, args)) return EXIT_CANNOT_RUN;
  if (args.help) {
    fputs(CHECK_HELP, stdout);
    return EXIT_CLEAN;
  }
  if (args.files.empty()) {
    fail("check takes one or more levels (see --help)");
    return EXIT_CANNOT_RUN;
  }
  std::string error;
  if (!load_catalogue(args.assets, error)) {
    fail(error);
    return EXIT_CANNOT_RUN;
  }
  int status = EXIT_CLEAN;
  for (const std::string &file : args.files) {
    std::string bytes;
    if (!read_level(file, bytes, error)) {
      fail(error);
      status = EXIT_CANNOT_RUN;
      continue;
    }
    for (const Finding &finding : check_level(bytes, levelMap)) {
      printf("%s:%d:%d: %s\n", file.c_str(), finding.line, finding.column,
             finding.message.c_str());
      if (status == EXIT_CLEAN) status = EXIT_FINDINGS;
    }
  }
  return status;
}

}  // namespace

int main(int argc, char **argv) {
  const char *command = argc > 1 ? argv[1] : "";
  if (strcmp(command, "render") == 0) return render_command(argc - 2, argv + 2);
  if (strcmp(command, "check") == 0) return check_command(argc - 2, argv + 2);
  if (strcmp(command, "--help") == 0 || strcmp(command, "-h") == 0) {
    fputs(MAIN_HELP, stdout);
    return EXIT_CLEAN;
  }
  if (strcmp(command, "--version") == 0) {
    fputs("tarnby-level " TARNBY_VERSION "\n", stdout);
    return EXIT_CLEAN;
  }
  fail(argc > 1 ? "unknown command '" + std::string(command) + "' (see --help)"
                : "no command given (see --help)");
  return EXIT_CANNOT_RUN;
}
