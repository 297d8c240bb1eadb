// The tile catalogue: every tile the game knows, read once at start-up from
// the engine's own "Scenery.txt". Nothing about tiles is built in; the other
// subsystems read the process-wide `tileCatalogue` directly and never write it.
#ifndef TARNBY_CATALOGUE_H
#define TARNBY_CATALOGUE_H

#include <cstdint>
#include <cstdio>
#include <functional>

const int MAX_TILE_DEFS = 256;
const int MAX_TILE_FRAMES = 6;
const int TILE_NAME_SIZE = 128;  // 127 characters and the terminator

// The kind of a tile, stored as an int; the words are those of the "Type" attribute.
enum TileType {
  BackGround = 0,
  SolidGround = 1,
  ItemBlock = 2,
  BumpableBlock = 3,
  Coin = 4,
  DangerBlock = 5,
  ExitPipe = 6,
  Climbable = 7,
};

// The "Type" word of `type`, or null for a number that is no TileType.
const char *tile_type_word(int type);

// One animation frame's geometry: the low 16 bits of the values given while it was current.
struct TileFrame {
  int16_t over, down, width, height;
};

struct TileDef {
  char name[TILE_NAME_SIZE];
  char shortForm;               // NUL when the section gives none
  int type;                     // a TileType
  int over, down;               // sheet column and row of the top-left graphic
  int width, height;            // cells; the file's values plus 1 for usable entries
  int highestFrame;
  TileFrame frames[MAX_TILE_FRAMES];  // frame N in element N - 1
};

// Entries 0 to lastEntry - 1 are usable; entry lastEntry is the file's final section.
struct TileCatalogue {
  TileDef entries[MAX_TILE_DEFS];
  int lastEntry;
  int entryByChar[256];         // by character code as an unsigned byte; 0 when unclaimed
  // A hash (64-bit FNV-1a) of every byte parse_scenery read: two catalogues read from
  // the same bytes have the same one. 0 while none was read.
  uint64_t fingerprint;
};

extern TileCatalogue tileCatalogue;

// The catalogue's file, in the working folder.
const char SCENERY_FILE[] = "Scenery.txt";

// Whether `a` and `b` give every entry and every character the same meaning: the same
// sections, field by field, and the same character table.
bool same_catalogue(const TileCatalogue &a, const TileCatalogue &b);

// Fills `tileCatalogue` from "Scenery.txt" in the working directory, printing its
// progress lines and the parser's messages (print_scenery_message). Does nothing when
// lastEntry is already above 0.
void load_scenery();

// What one line of "Scenery.txt" was to the parser.
enum SceneryLineKind {
  SCENERY_IGNORED,              // a comment, or a line without "=" or "[" or "{"
  SCENERY_SECTION,              // a section header: entry lastEntry starts here
  SCENERY_SKIPPED_SECTION,      // a section header past MAX_TILE_DEFS sections
  SCENERY_SKIPPED,              // any other line of a skipped section
  SCENERY_FRAME,                // a frame header
  SCENERY_SHORT_FORM,
  SCENERY_GEOMETRY,             // "Over", "Down", "Width" or "Height"
  SCENERY_TYPE,
  SCENERY_UNKNOWN_TYPE,         // a "Type" line with no known word: one message
  SCENERY_UNKNOWN_KEY,          // an unknown key: one message
};

// One line as the parser has just taken it, for programs that report on the file.
struct SceneryLine {
  int number;                   // from 1
  SceneryLineKind kind;
  const char *text;             // as the parser left it: cut at its line end, and at "]" or
                                // before "=" where the parser cuts
  int frame;                    // the current frame after the line
};

// A message of the parser: the text the editor prints for it, exactly (some end without
// a line feed, so that what follows runs on), and the stream it goes to.
struct SceneryMessage {
  int line;                     // the line it is about; 0 for one about the whole file
  const char *text;
  bool toStandardError;         // else standard output
};

// Told about every line right after the parser took it (`line`), and about every
// message the parser has for it (`message`), in the order the editor prints them;
// either may be empty, and each carries its own state, as every hook of the project's.
struct SceneryObserver {
  std::function<void(const SceneryLine &line)> line;
  std::function<void(const SceneryMessage &message)> message;
};

// Prints `message` as the editor does, on its stream; a SceneryObserver's `message`.
void print_scenery_message(const SceneryMessage &message);

// The parse itself, from an open stream into `tileCatalogue`; load_scenery's steps
// after the file has opened, up to and including the size and "Bones" passes.
// `observer`, when not null, is told about each line and message; nothing is printed.
void parse_scenery(FILE *in, const SceneryObserver *observer = nullptr);

#endif
