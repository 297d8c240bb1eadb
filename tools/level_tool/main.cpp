// tarnby-level: renders a level to PNG as the editor view shows it, checks levels and
// "Scenery.txt" against what the editor does with them, and writes the tile catalogue as
// one HTML page, for level designers and their build scripts. Standard output carries
// only findings and help; errors are one line on standard error.
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "files/regular_file.h"
#include "level/level.h"
#include "tools/level_tool/assets.h"
#include "tools/level_tool/catalogue_page.h"
#include "tools/level_tool/escape.h"
#include "tools/level_tool/level_check.h"
#include "tools/level_tool/png_write.h"
#include "tools/level_tool/scenery_check.h"
#include "views/compose.h"

namespace {

const int EXIT_CLEAN = 0;
const int EXIT_FINDINGS = 1;
const int EXIT_CANNOT_RUN = 2;

const char MAIN_HELP[] =
    "usage: tarnby-level render [--assets=DIR] [--preview=PREVIEW.png] LEVEL OUT.png\n"
    "       tarnby-level check [--assets=DIR] [--format=text|json] LEVEL...\n"
    "       tarnby-level scenery [--assets=DIR] [--format=text|json]\n"
    "       tarnby-level catalogue [--assets=DIR] OUT.html\n"
    "\n"
    "render     writes the 480 x 272 picture that the editor view shows for LEVEL\n"
    "check      prints one line per finding in each LEVEL, FILE:LINE:COLUMN: message\n"
    "scenery    prints one line per finding in \"Scenery.txt\", in the same form\n"
    "catalogue  writes every usable tile, its pictures and findings, as one HTML page\n"
    "\n"
    "All read \"Scenery.txt\" and (but check) \"gfx.png\" from the working directory,\n"
    "or from DIR. Every option takes its value as \"--name value\" or \"--name=value\";\n"
    "\"--\" ends the options. \"-\" is refused as a file: no command reads standard input\n"
    "or writes its files to standard output. A command never writes over a file it\n"
    "reads, nor over an existing file of another kind than its own (PNG, HTML).\n"
    "\"tarnby-level COMMAND --help\" tells more; \"tarnby-level --version\" prints the\n"
    "version.\n"
    "\n"
    "Exit status: 0 done (and for check and scenery: nothing found), 1 findings,\n"
    "2 a file could not be read or written, or the command line is wrong (one line\n"
    "on standard error).\n";

const char RENDER_HELP[] =
    "usage: tarnby-level render [--assets=DIR] [--preview=PREVIEW.png] LEVEL OUT.png\n"
    "\n"
    "Reads LEVEL as the editor's reader reads it and writes OUT.png, the 480 x 272\n"
    "picture of the editor view at the level's top-left corner, pixel for pixel.\n"
    "\n"
    "  --assets=DIR           read \"Scenery.txt\" and \"gfx.png\" from DIR, not from\n"
    "                         the working directory\n"
    "  --preview=PREVIEW.png  also write the preview's picture, one pixel a cell\n"
    "\n"
    "Each picture replaces its file whole or not at all, and only a PNG picture (or\n"
    "an empty file); neither may be LEVEL, \"Scenery.txt\" or \"gfx.png\".\n"
    "\n"
    "Exit status: 0 written, 2 something could not be read or written, or the\n"
    "command line is wrong (one line on standard error).\n";

// Said once for both commands that print findings.
#define FORMAT_HELP                                                                          \
  "  --format=json  one JSON object a line in place of each finding line:\n"                \
  "                 {\"file\":F,\"line\":L,\"column\":C,\"code\":CODE,\"message\":M}\n"       \
  "                 (bytes outside UTF-8 in names are read as Latin-1 characters)\n"

const char CHECK_HELP[] =
    "usage: tarnby-level check [--assets=DIR] [--format=text|json] LEVEL...\n"
    "\n"
    "Checks each LEVEL against the tile catalogue \"Scenery.txt\" (from the working\n"
    "directory, or from DIR) and prints one line per finding:\n"
    "\n"
    "  FILE:LINE:COLUMN: message\n"
    "\n"
    FORMAT_HELP
    "\n"
    "Lines and columns count from 1, in bytes. The codes and messages, and what they mean:\n"
    "\n"
    "  unclaimed-character\n"
    "    character 'C' is in no catalogue section; the editor reads it as the empty tile\n"
    "  unclaimed-fixed-graphic\n"
    "    character 'C' is in no catalogue section; the editor shows its fixed graphic but\n"
    "    saves it as the empty tile\n"
    "        (for u, v, x and z, whose graphics are built into the reader)\n"
    "  zero-byte\n"
    "    zero byte; the editor reads it as TILE\n"
    "  carriage-return-cell\n"
    "    carriage return without line feed; the editor reads it as a cell: TILE\n"
    "  carriage-return-ignored\n"
    "    carriage return without line feed; the editor ignores it with the rest of the line\n"
    "  carriage-return-line-end\n"
    "    carriage return without line feed; the editor takes it as the end of the last line\n"
    "        (LF and CR LF are the line ends the editor knows)\n"
    "  past-last-column\n"
    "    N characters past column 30; the editor ignores them\n"
    "  past-last-line\n"
    "    N lines past line 17; the editor ignores them\n"
    "  incomplete-tile\n"
    "    incomplete W x H tile 'NAME': the editor shows its part at column X, row Y here\n"
    "    incomplete W x H tile 'NAME': the editor shows graphic G here\n"
    "        (the repeated characters around a cell of a multi-cell tile do not make\n"
    "        whole tiles; the second form when the cell's graphic is outside the tile)\n"
    "  no-start-point\n"
    "    no start point 'M' in the 30 x 17 cells the editor reads\n"
    "  another-start-point\n"
    "    another start point 'M' (the first is at LINE:COLUMN); the editor reads it as an\n"
    "    empty cell\n"
    "\n"
    "TILE is \"the empty tile\" or \"tile 'NAME'\"; a byte outside printable ASCII is\n"
    "named \"byte 0xHH\" in place of \"character 'C'\"; \"1 character\", \"1 line\" and\n"
    "\"it\" for a single one. Only the 30 x 17 cells the editor reads are checked.\n"
    "\n"
    "Each finding is printed as soon as it is found. A level is read as a stream,\n"
    "so its size is not limited by memory.\n"
    "\n"
    "Exit status: 0 every level clean, 1 findings, 2 a level or the catalogue could\n"
    "not be read, or the command line is wrong (one line on standard error; the\n"
    "other levels are still checked).\n";

const char SCENERY_HELP[] =
    "usage: tarnby-level scenery [--assets=DIR] [--format=text|json]\n"
    "\n"
    "Checks \"Scenery.txt\" against what the editor and its level reader do with it, and\n"
    "its tiles against \"gfx.png\" (both from the working directory, or from DIR), and\n"
    "prints one line per finding:\n"
    "\n"
    "  Scenery.txt:LINE:COLUMN: message\n"
    "\n"
    FORMAT_HELP
    "\n"
    "The codes and messages, and what they mean:\n"
    "\n"
    "  duplicate-character\n"
    "    CHARACTER also stands for section 'NAME' (line L), which level files read it as;\n"
    "    cells painted with TILE become section 'NAME' after Save and Open\n"
    "        (the last section to give a character owns it in level files)\n"
    "  no-character\n"
    "    TILE has no character; the editor saves its cells as zero bytes[, which level\n"
    "    files read as TILE]\n"
    "  empty-character\n"
    "    CHARACTER is read as an empty cell by the editor; cells painted with TILE become\n"
    "    the empty tile after Save and Open\n"
    "        (\"y\"; \"M\" is the start point, which \"Start\" paints and which is read back\n"
    "        as an empty cell by design)\n"
    "  fixed-graphic-character\n"
    "    CHARACTER always shows the game's graphic at sheet column C, row R in level\n"
    "    files; cells painted with TILE (column C, row R) change picture after Save and Open\n"
    "        (for u, v, x and z)\n"
    "  no-start-section\n"
    "    no section gives the start point 'M'; the palette's \"Start\" button paints the\n"
    "    empty tile\n"
    "  outside-sheet\n"
    "    TILE: N of its W x H cells lie outside \"gfx.png\" (W x H pixels), the first at\n"
    "    sheet column C, row R; the editor paints them (255, 0, 128) there\n"
    "        (\"all its cells lie\" or \"its cell lies\" when none is inside, \"1 ... lies\"\n"
    "        and \"it\" for one; graphics in sheet columns 30 and 31\n"
    "        lie beyond a 512-pixel sheet, and columns past 31 run on into the next rows)\n"
    "  palette-outside-sheet\n"
    "    TILE: N of its palette button's W x H cells lie outside \"gfx.png\" (W x H\n"
    "    pixels), the first at sheet column C, row R, where the editor view wraps into\n"
    "    the next sheet row; the palette paints them (255, 0, 128) there\n"
    "        (the palette's picture takes sheet columns past 31 as they stand, the view\n"
    "        from the next rows; the same forms of \"N of ... lie\" as outside-sheet)\n"
    "  transparent-tile\n"
    "    TILE: every block of it in \"gfx.png\" is wholly transparent; the editor view\n"
    "    paints it as plain backdrop (0, 192, 192)[, the palette as sky (136, 204, 255)]\n"
    "        (the palette's part when its picture shows nothing but sky)\n"
    "  top-left-graphic\n"
    "    TILE: the editor view draws sheet column 0, row 0 as the empty graphic (column\n"
    "    29, row 9), so that cell of it shows empty\n"
    "  size-paints-nothing\n"
    "    TILE is W x H cells; painting it changes no cell\n"
    "        (\"Width\" or \"Height\" below 0 in the file)\n"
    "  size-capped\n"
    "    TILE is W x H cells; its palette button shows only W x H of them\n"
    "        (the palette shows at most 48 x 48 cells of a tile)\n"
    "  unknown-type\n"
    "    the editor prints \"Found an unknown tile type in the config file: 'WORD'.\" at\n"
    "    start-up and keeps type TYPE\n"
    "  unknown-attribute\n"
    "    the editor prints \"Found an unknown tile attribute name in the config file:\n"
    "    'KEY'.\" at start-up and ignores the line\n"
    "        (a key is followed by exactly one space, \"=\" and one space)\n"
    "  name-cut\n"
    "    section name of N characters; the editor keeps its first 127: 'NAME'\n"
    "  frame-past-last\n"
    "    frame N is past the 6 frames the editor keeps; the lines under it set the tile's\n"
    "    own values only\n"
    "  sections-past-last\n"
    "    N sections past the 256th; the editor skips them whole\n"
    "  last-section\n"
    "    section 'NAME' is the last the editor reads, which is never a usable tile: the\n"
    "    palette has no button for it[; level files still read CHARACTER as it]\n"
    "        (when it has attribute lines: the file's final section only closes it)\n"
    "\n"
    "TILE is \"tile 'NAME'\"; CHARACTER is \"character 'C'\", or \"byte 0xHH\" outside\n"
    "printable ASCII. Tiles are checked over their first 48 x 48 cells.\n"
    "\n"
    "Exit status: 0 clean, 1 findings, 2 \"Scenery.txt\" or \"gfx.png\" could not be\n"
    "read, or the command line is wrong (one line on standard error).\n";

const char CATALOGUE_HELP[] =
    "usage: tarnby-level catalogue [--assets=DIR] OUT.html\n"
    "\n"
    "Writes OUT.html, one page that needs no other file: every usable tile of\n"
    "\"Scenery.txt\" in the order of the editor's palette, with its picture as the palette\n"
    "button shows it and as the editor view paints it (cut from \"gfx.png\"), its\n"
    "character, name, type, size, sheet column and row, animation frames, and the\n"
    "findings of \"tarnby-level scenery\" beside the tiles they are about.\n"
    "\n"
    "  --assets=DIR   read \"Scenery.txt\" and \"gfx.png\" from DIR, not from the\n"
    "                 working directory\n"
    "\n"
    "The page replaces its file whole or not at all, and only an HTML page (or an\n"
    "empty file); it may not be \"Scenery.txt\" or \"gfx.png\".\n"
    "\n"
    "Exit status: 0 written, 2 something could not be read or written, or the\n"
    "command line is wrong (one line on standard error).\n";

// Reasons quote file names and file bytes, shown as terminal_text shows them.
void fail(const std::string &reason) {
  fprintf(stderr, "tarnby-level: %s\n", terminal_text(reason).c_str());
}

// The options a subcommand takes besides --assets.
enum Takes { TAKES_NOTHING_MORE = 0, TAKES_PREVIEW = 1, TAKES_FORMAT = 2 };

struct Arguments {
  std::string assets = ".";
  std::string preview;
  FindingFormat format = FINDINGS_TEXT;
  std::vector<std::string> files;
  bool help = false;
};

// No command reads standard input or writes standard output in place of a file: a level
// is read twice over (and so must be a file), and pictures and pages replace files whole.
const char NO_STANDARD_STREAMS[] =
    "'-' is no file here: tarnby-level reads and writes named files only, never standard "
    "input or output (write ./- for a file named '-')";

// Takes `value` for the option `name`, one the command takes; false after saying why not.
bool set_option(const std::string &name, const std::string &value, Arguments &args) {
  if (name == "--format") {
    if (value == "text" || value == "json") {
      args.format = value == "json" ? FINDINGS_JSON : FINDINGS_TEXT;
      return true;
    }
    fail("unknown format '" + value + "' (text or json)");
    return false;
  }
  if (value.empty()) {
    // An empty name is no file or folder ("--assets=" would read "/Scenery.txt").
    fail("option '" + name + "' needs a value");
    return false;
  }
  if (name == "--preview" && value == "-") {
    fail(NO_STANDARD_STREAMS);
    return false;
  }
  (name == "--assets" ? args.assets : args.preview) = value;
  return true;
}

// Whether the command takes the option `name` (always one with a value).
bool takes_option(const std::string &name, int takes) {
  return name == "--assets" || (name == "--preview" && (takes & TAKES_PREVIEW)) ||
         (name == "--format" && (takes & TAKES_FORMAT));
}

// Reads the options a subcommand takes (`takes`: which besides --assets), each as
// "--name value" or "--name=value", and the file names.
bool parse_arguments(int argc, char **argv, int takes, Arguments &args) {
  bool options = true;
  for (int i = 0; i < argc; i++) {
    const std::string arg = argv[i];
    if (options && arg == "--") {
      options = false;
    } else if (options && (arg == "--help" || arg == "-h")) {
      args.help = true;
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      const size_t equals = arg.find('=');
      const std::string name = arg.substr(0, equals);
      if (arg.compare(0, 2, "--") != 0 || !takes_option(name, takes)) {
        fail("unknown option '" + name + "' (see --help)");
        return false;
      }
      if (equals == std::string::npos && i + 1 == argc) {
        fail("option '" + name + "' needs a value");
        return false;
      }
      if (!set_option(name, equals == std::string::npos ? argv[++i] : arg.substr(equals + 1), args))
        return false;
    } else if (arg == "-") {
      fail(NO_STANDARD_STREAMS);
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

int render_command(const Arguments &args) {
  std::string error;
  std::unique_ptr<DecodedSheet> decoded;
  if (!load_catalogue(args.assets, error) || !load_sheet(args.assets, decoded, error) ||
      !read_level(args.files[0], error)) {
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

// The level at `file` checked, each finding printed as soon as it is known; false after
// saying why the file could not be read.
bool check_one_level(const std::string &file, FindingFormat format, bool &found) {
  std::string error;
  FILE *in = open_regular_file(file.c_str());
  if (!in) {
    fail(cannot_read(file, errno));
    return false;
  }
  bool checked = read_level(file, error);
  if (checked) {
    checked = check_level(in, levelMap, [&](const Finding &finding) {
      fputs(finding_line(file, finding, format).c_str(), stdout);
      found = true;
    });
    if (!checked) error = cannot_read(file, errno);
  }
  fclose(in);
  if (!checked) fail(error);
  return checked;
}

int check_command(const Arguments &args) {
  std::string error;
  if (!load_catalogue(args.assets, error)) {
    fail(error);
    return EXIT_CANNOT_RUN;
  }
  bool readAll = true, found = false;
  for (const std::string &file : args.files)
    if (!check_one_level(file, args.format, found)) readAll = false;
  return !readAll ? EXIT_CANNOT_RUN : found ? EXIT_FINDINGS : EXIT_CLEAN;
}

// The catalogue and sheet of the assets folder, checked; false after saying why not.
bool read_scenery(const Arguments &args, std::unique_ptr<DecodedSheet> &decoded,
                  SceneryReport &report) {
  std::string error;
  // The sheet first: a missing "gfx.png" is said before the findings it would change.
  if (!load_sheet(args.assets, decoded, error) ||
      !check_scenery(args.assets, sheet_view(decoded.get()), report, error)) {
    fail(error);
    return false;
  }
  return true;
}

int scenery_command(const Arguments &args) {
  std::unique_ptr<DecodedSheet> decoded;
  SceneryReport report;
  if (!read_scenery(args, decoded, report)) return EXIT_CANNOT_RUN;
  for (const SceneryFinding &finding : report.findings)
    fputs(finding_line(report.path, finding.finding, args.format).c_str(), stdout);
  return report.findings.empty() ? EXIT_CLEAN : EXIT_FINDINGS;
}

int catalogue_command(const Arguments &args) {
  std::unique_ptr<DecodedSheet> decoded;
  SceneryReport report;
  if (!read_scenery(args, decoded, report)) return EXIT_CANNOT_RUN;
  std::string html, error;
  if (!catalogue_page(report, sheet_view(decoded.get()), html)) {
    fail("cannot write '" + args.files[0] + "': a picture could not be encoded");
    return EXIT_CANNOT_RUN;
  }
  if (!write_file_whole(args.files[0], html, error)) {
    fail(error);
    return EXIT_CANNOT_RUN;
  }
  return EXIT_CLEAN;
}

// What a command writes; an existing file is only replaced by one of its own kind.
enum OutputKind { PNG_OUTPUT, HTML_OUTPUT };

// Whether the file at `path` may be replaced by a file of `kind`: it is one already, is
// empty, or is no regular file that opens (then the writer itself decides). A level or
// "Scenery.txt" named as the output by mistake (arguments swapped) is none of these.
bool replaceable(const std::string &path, OutputKind kind) {
  FILE *in = open_regular_file(path.c_str());
  if (!in) return true;
  char head[16];
  const size_t got = fread(head, 1, sizeof head, in);
  fclose(in);
  const std::string start(head, got);
  if (got == 0) return true;
  if (kind == PNG_OUTPUT) return start.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
  std::string lower;
  for (char c : start) lower += static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return lower.compare(0, 14, "<!doctype html") == 0 || lower.compare(0, 5, "<html") == 0;
}

// The commands: their help, the options they take besides --assets, how many files
// they take (MANY: no upper bound), what to say when that is not met, which of them are
// written (from `firstOutput` on; NO_OUTPUT: none), and their work.
const int MANY = -1;
const int NO_OUTPUT = -1;
struct Command {
  const char *name;
  const char *help;
  int takes;
  int leastFiles, mostFiles;
  const char *filesWanted;
  int firstOutput;
  OutputKind writes;
  int (*run)(const Arguments &args);
};

const Command COMMANDS[] = {
    {"render", RENDER_HELP, TAKES_PREVIEW, 2, 2,
     "render takes a level and a picture file (see --help)", 1, PNG_OUTPUT,
     render_command},
    {"check", CHECK_HELP, TAKES_FORMAT, 1, MANY, "check takes one or more levels (see --help)",
     NO_OUTPUT, PNG_OUTPUT, check_command},
    {"scenery", SCENERY_HELP, TAKES_FORMAT, 0, 0,
     "scenery takes no file; it reads the assets folder's \"Scenery.txt\" (see --help)",
     NO_OUTPUT, PNG_OUTPUT, scenery_command},
    {"catalogue", CATALOGUE_HELP, TAKES_NOTHING_MORE, 1, 1,
     "catalogue takes one page file to write (see --help)", 0, HTML_OUTPUT,
     catalogue_command},
};

// Whether `a` and `b` name one file, through links of either kind; a name that
// does not exist yet names no file that is read.
bool same_file(const std::string &a, const std::string &b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// False, after saying so, when a file the command writes is one it reads or writes
// already: a page written over "Scenery.txt" or a picture over its level (arguments
// swapped) would destroy the input the command has not finished reading.
bool outputs_apart(const Command &command, const Arguments &args) {
  if (command.firstOutput == NO_OUTPUT) return true;
  std::vector<std::string> inputs = {asset_path(args.assets, "Scenery.txt"),
                                     asset_path(args.assets, "gfx.png")};
  inputs.insert(inputs.end(), args.files.begin(), args.files.begin() + command.firstOutput);
  std::vector<std::string> outputs(args.files.begin() + command.firstOutput, args.files.end());
  if (!args.preview.empty()) outputs.push_back(args.preview);
  for (size_t i = 0; i < outputs.size(); i++) {
    for (const std::string &input : inputs)
      if (same_file(outputs[i], input)) {
        fail("will not write '" + outputs[i] + "': it is the input '" + input +
             "' (nothing written)");
        return false;
      }
    for (size_t j = 0; j < i; j++)
      if (outputs[i] == outputs[j] || same_file(outputs[i], outputs[j])) {
        fail("will not write '" + outputs[i] + "': it is the output '" + outputs[j] +
             "' too (nothing written)");
        return false;
      }
    if (!replaceable(outputs[i], command.writes)) {
      fail("will not write '" + outputs[i] + "': it holds no " +
           (command.writes == PNG_OUTPUT ? "PNG picture" : "HTML page") +
           ", the only kind of file " + command.name + " writes over (nothing written)");
      return false;
    }
  }
  return true;
}

// Runs `command` on the arguments that follow its name.
int run_command(const Command &command, int argc, char **argv) {
  Arguments args;
  if (!parse_arguments(argc, argv, command.takes, args)) return EXIT_CANNOT_RUN;
  if (args.help) {
    fputs(command.help, stdout);
    return EXIT_CLEAN;
  }
  const int files = static_cast<int>(args.files.size());
  if (files < command.leastFiles || (command.mostFiles != MANY && files > command.mostFiles)) {
    fail(command.filesWanted);
    return EXIT_CANNOT_RUN;
  }
  if (!outputs_apart(command, args)) return EXIT_CANNOT_RUN;
  return command.run(args);
}

int run_program(int argc, char **argv) {
  const char *command = argc > 1 ? argv[1] : "";
  for (const Command &c : COMMANDS)
    if (strcmp(command, c.name) == 0) return run_command(c, argc - 2, argv + 2);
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

}  // namespace

int main(int argc, char **argv) {
  // A picture past a file-size limit fails with its reason, as on a full disk.
  signal(SIGXFSZ, SIG_IGN);
  // Each finding leaves as one whole line when it is found, so that it stands before any
  // later error line on a terminal or in a build log that takes both streams.
  setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  try {
    return run_program(argc, argv);
  } catch (const std::bad_alloc &) {
    fail("out of memory");
  } catch (const std::exception &e) {
    fail(e.what());
  }
  return EXIT_CANNOT_RUN;
}
