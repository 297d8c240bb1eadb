// The settings-file parser behind the tile catalogue. "Scenery.txt" belongs to the game
// engine, not to us, so every line is read whole and nothing it says can write past the
// fixed-size tables: over-long names, sections and frame numbers are cut to what fits.
#include "catalogue/catalogue.h"

#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/regular_file.h"

TileCatalogue tileCatalogue;

static bool same_tile(const TileDef &a, const TileDef &b) {
  if (strcmp(a.name, b.name) != 0 || a.shortForm != b.shortForm || a.type != b.type ||
      a.over != b.over || a.down != b.down || a.width != b.width || a.height != b.height ||
      a.highestFrame != b.highestFrame)
    return false;
  for (int f = 0; f < MAX_TILE_FRAMES; f++)
    if (memcmp(&a.frames[f], &b.frames[f], sizeof a.frames[f]) != 0) return false;
  return true;
}

bool same_catalogue(const TileCatalogue &a, const TileCatalogue &b) {
  if (a.lastEntry != b.lastEntry ||
      memcmp(a.entryByChar, b.entryByChar, sizeof a.entryByChar) != 0)
    return false;
  for (int e = 0; e <= a.lastEntry; e++)
    if (!same_tile(a.entries[e], b.entries[e])) return false;
  return true;
}

namespace {

const char *const TILE_TYPE_WORDS[] = {
    "BackGround", "SolidGround", "ItemBlock", "BumpableBlock",
    "Coin",       "DangerBlock", "ExitPipe",  "Climbable",
};

const int TILE_TYPE_COUNT = sizeof TILE_TYPE_WORDS / sizeof TILE_TYPE_WORDS[0];

struct ParseState {
  int currentFrame;
  bool sectionSeen;
  bool pastLastSlot;            // sections past MAX_TILE_DEFS are being skipped
  const SceneryObserver *observer;
  int line;                     // the number of the line being parsed
};

// Hands the message printf would make of `pattern` to the observer.
__attribute__((format(printf, 3, 4))) void tell(const ParseState &state, bool toStandardError,
                                                const char *pattern, ...) {
  if (!state.observer || !state.observer->message) return;
  va_list args, copy;
  va_start(args, pattern);
  va_copy(copy, args);
  const int size = vsnprintf(nullptr, 0, pattern, copy);
  va_end(copy);
  std::vector<char> text(size > 0 ? size + 1 : 1, '\0');
  if (size > 0) vsnprintf(text.data(), text.size(), pattern, args);
  va_end(args);
  state.observer->message({state.line, text.data(), toStandardError});
}

// Reads a decimal integer as "%d" does (leading white space, optional sign); values
// beyond an int are clamped rather than left to undefined conversion.
bool scan_int(const char *text, int *out) {
  char *end;
  long value = strtol(text, &end, 10);
  if (end == text) return false;
  if (value > INT_MAX) value = INT_MAX;
  if (value < INT_MIN) value = INT_MIN;
  *out = static_cast<int>(value);
  return true;
}

TileDef &current_entry() { return tileCatalogue.entries[tileCatalogue.lastEntry]; }

SceneryLineKind start_section(ParseState &state, char *line) {
  if (state.sectionSeen) {
    // The table has no room past its last slot: a section beyond the 256th is skipped
    // whole, header and attribute lines alike, so that no entry is overwritten.
    if (tileCatalogue.lastEntry == MAX_TILE_DEFS - 1) {
      if (!state.pastLastSlot)
        tell(state, true, "Scenery.txt: sections past the %dth are ignored\n", MAX_TILE_DEFS);
      state.pastLastSlot = true;
      return SCENERY_SKIPPED_SECTION;
    }
    tileCatalogue.lastEntry++;
  }
  state.sectionSeen = true;
  state.currentFrame = 0;
  char *close = strchr(line, ']');
  if (close) *close = '\0';
  // A name longer than the field keeps its first 127 characters.
  TileDef &entry = current_entry();
  strncpy(entry.name, line + 1, TILE_NAME_SIZE - 1);
  entry.name[TILE_NAME_SIZE - 1] = '\0';
  return SCENERY_SECTION;
}

void start_frame(ParseState &state, const char *line) {
  const char prefix[] = "{Frame.";
  if (strncmp(line, prefix, sizeof prefix - 1) == 0)
    scan_int(line + sizeof prefix - 1, &state.currentFrame);
  TileDef &entry = current_entry();
  if (entry.highestFrame < state.currentFrame) entry.highestFrame = state.currentFrame;
}

// The frame slot that attribute lines also write, or null. Frames above the slots the
// entry has (7 and up) still set the entry's own fields but keep no frame copy.
TileFrame *current_frame(const ParseState &state) {
  if (state.currentFrame < 1 || state.currentFrame > MAX_TILE_FRAMES) return nullptr;
  return &current_entry().frames[state.currentFrame - 1];
}

struct GeometryKey {
  const char *key;
  int TileDef::*field;
  int16_t TileFrame::*frameField;
};

const GeometryKey GEOMETRY_KEYS[] = {
    {"Over", &TileDef::over, &TileFrame::over},
    {"Down", &TileDef::down, &TileFrame::down},
    {"Width", &TileDef::width, &TileFrame::width},
    {"Height", &TileDef::height, &TileFrame::height},
};

SceneryLineKind set_type(const ParseState &state, const char *value) {
  for (int type = 0; type < TILE_TYPE_COUNT; type++) {
    if (strcmp(value, TILE_TYPE_WORDS[type]) == 0) {
      current_entry().type = type;
      return SCENERY_TYPE;
    }
  }
  tell(state, false, "Found an unknown tile type in the config file: '%s'.", value);
  return SCENERY_UNKNOWN_TYPE;
}

SceneryLineKind set_attribute(const ParseState &state, char *line, char *equals) {
  // The key ends one character before "="; a line that starts with "=" has no key
  // at all, and is reported as the empty key.
  const char *key = "";
  if (equals > line) {
    equals[-1] = '\0';
    key = line;
  }
  const char *value = (equals[1] == '\0') ? "" : equals + 2;
  TileDef &entry = current_entry();

  if (strcmp(key, "ShortForm") == 0) {
    entry.shortForm = value[0];
    tileCatalogue.entryByChar[static_cast<unsigned char>(value[0])] = tileCatalogue.lastEntry;
    return SCENERY_SHORT_FORM;
  }
  if (strcmp(key, "Type") == 0) return set_type(state, value);
  for (const GeometryKey &geometry : GEOMETRY_KEYS) {
    if (strcmp(key, geometry.key) != 0) continue;
    scan_int(value, &(entry.*geometry.field));
    if (TileFrame *frame = current_frame(state))
      frame->*geometry.frameField = static_cast<int16_t>(entry.*geometry.field);
    return SCENERY_GEOMETRY;
  }
  tell(state, false, "Found an unknown tile attribute name in the config file: '%s'.", key);
  return SCENERY_UNKNOWN_KEY;
}

SceneryLineKind parse_line(ParseState &state, char *line) {
  line[strcspn(line, "\r")] = '\0';
  line[strcspn(line, "\n")] = '\0';
  if (line[0] == '[') return start_section(state, line);
  if (state.pastLastSlot) return SCENERY_SKIPPED;
  if (line[0] == '/') return SCENERY_IGNORED;
  if (line[0] == '{') {
    start_frame(state, line);
    return SCENERY_FRAME;
  }
  if (char *equals = strchr(line, '=')) return set_attribute(state, line, equals);
  return SCENERY_IGNORED;
}

// The file gives sizes one less than the cells a usable tile covers. A size already at
// the top of an int stays there instead of overflowing.
void finish_sizes() {
  for (int i = 0; i < tileCatalogue.lastEntry; i++) {
    TileDef &entry = tileCatalogue.entries[i];
    if (entry.width < INT_MAX) entry.width++;
    if (entry.height < INT_MAX) entry.height++;
  }
}

void report_bones(const ParseState &state) {
  for (int i = 0; i < tileCatalogue.lastEntry; i++) {
    const TileDef &entry = tileCatalogue.entries[i];
    if (strcmp(entry.name, "Bones") == 0)
      tell(state, false, "Tile %s: over=%d, down=%d, width=%d, height=%d\n", entry.name,
           entry.over, entry.down, entry.width, entry.height);
  }
}

}  // namespace

const char *tile_type_word(int type) {
  return type >= 0 && type < TILE_TYPE_COUNT ? TILE_TYPE_WORDS[type] : nullptr;
}

void print_scenery_message(const SceneryMessage &message) {
  fputs(message.text, message.toStandardError ? stderr : stdout);
}

void parse_scenery(FILE *in, const SceneryObserver *observer) {
  ParseState state = {0, false, false, observer, 0};
  char *line = nullptr;
  size_t capacity = 0;
  uint64_t hash = 14695981039346656037ull;
  for (ssize_t length; (length = getline(&line, &capacity, in)) != -1;) {
    // Hashed before the parser cuts the line.
    for (ssize_t i = 0; i < length; i++)
      hash = (hash ^ static_cast<unsigned char>(line[i])) * 1099511628211ull;
    state.line++;
    SceneryLineKind kind = parse_line(state, line);
    if (observer && observer->line)
      observer->line({state.line, kind, line, state.currentFrame});
  }
  free(line);
  tileCatalogue.fingerprint = hash;
  finish_sizes();
  state.line = 0;
  report_bones(state);
}

void load_scenery() {
  if (tileCatalogue.lastEntry > 0) return;
  // A FIFO, a device or a folder of that name is no settings file, and is not waited for.
  FILE *in = open_regular_file(SCENERY_FILE);
  printf("Loading in engine settings....\n");
  if (!in) {
    printf("No scenery.txt config file.  That's no fun\n");
    return;
  }
  const SceneryObserver printing = {nullptr, print_scenery_message};
  parse_scenery(in, &printing);
  fclose(in);
}
