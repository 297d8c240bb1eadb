// tarnby-level: renders a level to PNG as the editor view shows it, checks levels and
// "Scenery.txt" against what the editor does with them, and writes the tile catalogue as
// one HTML page, for level designers and their build scripts. This file reads the
// command line and runs the command it names; each command is a file of its own
// (command.h). Standard output carries only findings and help; errors are one line on
// standard error.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "tools/level_tool/assets.h"
#include "tools/level_tool/command.h"

namespace {

const Command *const COMMANDS[] = {&RENDER_COMMAND, &CHECK_COMMAND, &SCENERY_COMMAND,
                                   &CATALOGUE_COMMAND};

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

// False, after saying so, when a file the command writes is one it reads or writes
// already, or a file of another kind (outputs_refused).
bool outputs_apart(const Command &command, const Arguments &args) {
  if (command.firstOutput == NO_OUTPUT) return true;
  std::vector<std::string> inputs = {asset_path(args.assets, "Scenery.txt"),
                                     asset_path(args.assets, "gfx.png")};
  inputs.insert(inputs.end(), args.files.begin(), args.files.begin() + command.firstOutput);
  std::vector<std::string> outputs(args.files.begin() + command.firstOutput, args.files.end());
  if (!args.preview.empty()) outputs.push_back(args.preview);
  const std::string refused = outputs_refused(command.name, command.writes, inputs, outputs);
  if (refused.empty()) return true;
  fail(refused);
  return false;
}

// Runs `command` on the arguments that follow its name.
int run_command(const Command &command, int argc, char **argv) {
  Arguments args;
  if (!parse_arguments(argc, argv, command.takes, args)) return EXIT_CANNOT_RUN;
  if (args.help) {
    print_out(command_help(command));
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
  for (const Command *c : COMMANDS)
    if (strcmp(command, c->name) == 0) return run_command(*c, argc - 2, argv + 2);
  if (strcmp(command, "--help") == 0 || strcmp(command, "-h") == 0) {
    print_out(MAIN_HELP);
    return EXIT_CLEAN;
  }
  if (strcmp(command, "--version") == 0) {
    print_out("tarnby-level " TARNBY_VERSION "\n");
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
  int status = EXIT_CANNOT_RUN;
  try {
    status = run_program(argc, argv);
  } catch (const std::bad_alloc &) {
    fail("out of memory");
  } catch (const std::exception &e) {
    fail(e.what());
  }
  // Findings or help that never reached their file are a failure, not a clean run.
  return standard_output_written() ? status : EXIT_CANNOT_RUN;
}
