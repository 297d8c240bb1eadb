// `tarnby-level render`: the level as the editor view shows it at its top-left corner,
// and its preview, each written as a PNG picture, pixel for pixel what the editor draws.
#include <memory>
#include <vector>

#include "level/level.h"
#include "tools/level_tool/assets.h"
#include "tools/level_tool/command.h"
#include "tools/level_tool/output_files.h"
#include "views/compose.h"

namespace {

// Loads the catalogue, the sheet and the level, has the view composed into an RGB buffer and
// written, then does the same for the preview when one was asked for. The level reaches the
// composing step through the global levelMap, so read_level has to succeed first. The two pictures
// are written one after the other: if the preview fails, the view's picture is already in place
// although the exit status is EXIT_CANNOT_RUN.
const char HELP[] =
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

const char FILES_WANTED[] = "render takes a level and a picture file (see --help)";

// Composes `width` x `height` pixels with `compose` and writes them to `path`; false
// after saying why not.
template <typename Compose>
bool write_composed(const std::string &path, int width, int height, Compose compose) {
  // The cast comes first so that the product is reckoned in size_t, not int; a 480 x 272 view
  // takes 391,680 bytes.
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
  compose(pixels.data());
  std::string error;
  if (write_picture(path, pixels.data(), width, height, error)) return true;
  fail(error);
  return false;
}

int run_render(const Arguments &args) {
  std::string error;
  std::unique_ptr<DecodedSheet> decoded;
  // The || chain stops at the first failure, so `error` holds the reason of the step that failed.
  if (!load_catalogue(args.assets, error) || !load_sheet(args.assets, decoded, error) ||
      !read_level(args.files[0], error)) {
    fail(error);
    return EXIT_CANNOT_RUN;
  }
  // `decoded` must outlive both compositions, as the view is made from its raw pointer.
  const SheetImage sheet = sheet_view(decoded.get());
  if (!write_composed(args.files[1], VIEW_WIDTH, VIEW_HEIGHT,
                      [&](unsigned char *out) { compose_view(sheet, levelMap, out); }))
    return EXIT_CANNOT_RUN;
  if (!args.preview.empty() &&
      !write_composed(args.preview, levelMap.width, levelMap.height, [&](unsigned char *out) {
        compose_preview(sheet, levelMap, levelMap.width, levelMap.height, out);
      }))
    return EXIT_CANNOT_RUN;
  return EXIT_CLEAN;
}

}  // namespace

const Command RENDER_COMMAND = {"render", HELP, nullptr, 0, "", TAKES_PREVIEW, 2, 2,
                                FILES_WANTED, 1, PNG_OUTPUT, run_render};
