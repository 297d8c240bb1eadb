// The level being edited: its two grids, the level text file, and the edit history.
// Plain C++ over the catalogue; no window is needed here, so tests drive it directly.
#ifndef TARNBY_LEVEL_H
#define TARNBY_LEVEL_H

#include <cstdint>
#include <functional>
#include <vector>

#include "catalogue/catalogue.h"

const int SHEET_COLUMNS = 32;   // graphics per sheet row in a graphic index
const int EMPTY_GRAPHIC = 317;  // sheet row 9, column 29
const int SKY_ENTRY = -1;
const int SCREEN_COLUMNS = 30;  // one game screen; every map read from a file has this size
const int SCREEN_ROWS = 17;

struct LevelMap {
  int width, height;            // cells
  int viewRow, viewColumn;      // first map row and column shown in the editor view
  int *graphicGrid;             // width x height, row-major, owned
  int *entryGrid;               // width x height, row-major, owned; SKY_ENTRY for sky
};

extern LevelMap levelMap;

// The catalogue entry whose geometry and short form a cell entry uses: sky
// (any negative entry) borrows entry 0's. `entry` must be below MAX_TILE_DEFS.
// Inline: every paint asks it; the writer asks it once an entry a save, for its table
// of short forms.
inline const TileDef &tile_for_entry(int entry) {
  return tileCatalogue.entries[entry < 0 ? 0 : entry];
}

// The part of a block that lies inside the map, as block offsets: columns
// firstColumn .. endColumn - 1 and rows firstRow .. endRow - 1 of the block.
struct BlockSpan {
  int firstColumn, endColumn;
  int firstRow, endRow;
};

// A rectangle of cells: columns x .. x + width - 1, rows y .. y + height - 1; it holds
// no cell when width or height is 0 or less.
struct CellArea {
  int x, y, width, height;
};

// Clips the block of width x height cells with its top-left cell at map cell (x, y)
// to the map; an empty span (first >= end) when no cell of it is inside.
BlockSpan clip_block(int x, int y, int width, int height);
// The same block's cells inside the map as map cells; an empty area when none is.
CellArea cells_inside_map(int x, int y, int width, int height);

// Replaces the grids by two zero-filled grids of width x height cells and puts the
// view origin at (0, 0). Returns false, leaving the map and its grids untouched, when
// a size is negative, the cell count does not fit an int, or the grids cannot be allocated.
bool create_level(int width, int height);
// The same for a map of its own (`map` is empty, or owns its grids).
bool create_map(LevelMap &map, int width, int height);
// levelMap becomes `map`, its grids taken over and the old ones freed; `map` is left
// empty, without grids.
void take_level_map(LevelMap &map);

// The graphic index of sheet column `column`, row `row` (row x SHEET_COLUMNS + column),
// wrapped to 32 bits as the game's int arithmetic gives it: "Scenery.txt" may place a
// tile anywhere in an int, and no position may make the sum overflow. Inline: the
// reader asks it of every cell of a continued tile.
inline int graphic_index(long long column, long long row) {
  return static_cast<int>(
      static_cast<uint32_t>(static_cast<uint64_t>(row * SHEET_COLUMNS + column)));
}

// Writes `entry` (a catalogue index or SKY_ENTRY) and its graphics into every map cell
// the tile covers with its top-left at (x, y); cells outside the map are skipped.
void place_tile(int x, int y, int entry);
// The same into `map` in place of levelMap, for pictures of a map of their own.
void place_tile(LevelMap &map, int x, int y, int entry);

// One paint of `entry` (a catalogue index below MAX_TILE_DEFS, or SKY_ENTRY) with its
// top-left at map cell (x, y): the block place_tile writes is recorded for undo (sky
// with entry 0's size, the geometry it is laid with), then placed, and the map's
// listeners are told the map cells it wrote (none while no level exists, whose map has
// no cells).
void paint_tile(int x, int y, int entry);

// The start point of a level file; the palette's "Start" button paints the entry that
// claims it, and the reader reads it as an empty cell.
const char START_POINT_CHAR = 'M';

// A level-file character whose meaning the reader fixes, whatever the catalogue says.
struct FixedLevelChar {
  char c;
  bool readAsEmpty;             // the cell stays empty: EMPTY_GRAPHIC and entry 0
  int graphic;                  // graphic_for_char's result; NO_FIXED_GRAPHIC: the catalogue's
};
const int NO_FIXED_GRAPHIC = -1;
// "M" (the start point) and "y" are read as empty cells; "u", "v", "x" and "z" show the
// game's graphics for them with the entry that claims them. The one table of them: the
// reader and the level tool's checks both read it.
const int FIXED_LEVEL_CHAR_COUNT = 6;
extern const FixedLevelChar FIXED_LEVEL_CHARS[FIXED_LEVEL_CHAR_COUNT];

// The row of FIXED_LEVEL_CHARS for c, or null when the catalogue alone decides c.
const FixedLevelChar *fixed_level_char(char c);

// The graphic index a level-file character stands for (prints the lookup line for
// ordinary characters).
int graphic_for_char(char c);

// The character a save writes for `entry` (a catalogue index or SKY_ENTRY): its
// section's short form, NUL for a section without one.
inline char level_character(int entry) { return tile_for_entry(entry).shortForm; }

// Rebuilding cells from their characters, as the reader reads a level file, so that a
// map painted under one "Scenery.txt" keeps its meaning under another. `map`'s entry
// grid holds, on the way in, each cell's character as an unsigned byte (0 .. 255, as
// level_character gives it); its graphic grid is not read.
//
// The cells whose character no section claims now, nor the reader fixes: each would
// read as the empty tile. `count` of them, the first in row order at
// (firstColumn, firstRow), both -1 when there is none.
struct UnclaimedCharacters {
  size_t count;
  int firstColumn, firstRow;
};
UnclaimedCharacters find_unclaimed_characters(const LevelMap &map);
// Reads every cell of `map` in place from its character under tileCatalogue, at the
// map's own size, by the reader's rules: the fixed characters, and the graphics of a
// tile wider or taller than a cell continued from the cell to the left and the one
// above. Prints nothing. Allocates nothing, so it cannot fail.
void read_level_characters(LevelMap &map);
// The same, a row at a time, for a caller that works on each row as it is read. What
// the reader makes of a cell, by the value its entry grid holds: a character 0 .. 255,
// or, for a caller that looks up other values (a remap looks up old entries), any
// negative one, which takes of[ANY_NEGATIVE]; a value past 255 takes the slot of its low
// byte. Worked out once a catalogue, not once a cell: a large map holds millions.
// A tile's block of graphics on the sheet.
struct SheetBlock {
  int over, down, width, height;
};
struct CellReadings {
  static const int ANY_NEGATIVE = 256;
  // What a cell's reading asks of the reader beyond its entry and graphic: a cell of a
  // tile wider or taller than a cell is continued from its neighbours; a held one is
  // read as it stands, then listed for the caller to settle.
  enum Kind : unsigned char { ALONE = 0, CONTINUED = 1, HELD = 2 };
  struct Reading {
    int entry, graphic;         // graphic: of the tile's top-left cell
  } of[257];
  unsigned char kind[257];      // Kind bits
  SheetBlock block[257];        // the tile's, for a continued cell
};
inline int reading_slot(int value) { return value < 0 ? CellReadings::ANY_NEGATIVE : value & 255; }
// What each character reads as under tileCatalogue, none held; of[ANY_NEGATIVE] as
// character 0.
void weigh_level_characters(CellReadings *readings);
// The cells of a row whose reading is held: their columns and what the grids held there
// before. The caller gives room for a whole row.
struct HeldCells {
  int count;
  int *columns, *entries, *graphics;
};
// Reads row `r` of `map` in place as read_level_characters does, the rows above it read
// already, and lists the held cells in `held` (which may be null when no reading is
// held). Sets `*changed` (when not null) when some cell that is not held no longer holds
// what it held before.
void read_level_row(LevelMap &map, int r, const CellReadings &readings, HeldCells *held,
                    bool *changed);

// ---- A catalogue that changed while the level is edited ----

// The cells of levelMap, painted under an earlier catalogue, whose character no section
// of the catalogue in force claims: each would read as the empty tile.
struct LostCells {
  UnclaimedCharacters cells;
  char firstCharacter;          // the character of the first of them
};
// Counts them; levelMap is left as it is.
LostCells count_lost_cells(const TileCatalogue &before);
// Reads every cell of levelMap, painted under `before`, again from its character under
// tileCatalogue (read_level_characters), in place. A cell painted with the tile of a
// character the reader reads as an empty place (the start point) keeps the tile that
// claims it now; sky stays sky. `changed`: some cell's entry or graphic differs from
// what it was. False, levelMap as it was, when there is no room for two rows of start
// points.
bool remap_level(const TileCatalogue &before, bool *changed);

// What was last read or written of a level file: which file it was and how it stood
// then, so that a later change by another program shows, and how much it held.
struct LevelFileFacts {
  bool exists;                  // false: no file had the name
  uint64_t device, inode, size;
  int64_t modifiedSeconds, modifiedNanoseconds;
  int64_t columns, rows;        // characters of its longest line (its line end not counted),
                                // lines up to the last that holds a character
};

// Whether `a` and `b` tell of one unchanged file: both absent, or the same device,
// inode, size and modification time to the nanosecond. The extent is not compared.
bool same_level_file(const LevelFileFacts &a, const LevelFileFacts &b);

// The facts of the file `path` leads to now, its extent left 0: the file a save would
// replace, its links followed only where the save follows them (stat_replaced_file).
// `exists` false when no regular file is there (a save refuses a folder or a device
// itself). False with errno set when it cannot be told, or the save would refuse the
// path for a link it does not follow.
bool stat_level_file(const char *path, LevelFileFacts *facts);

// stat_level_file's facts with the whole extent of the file, read without touching the
// map; the extent stays 0 when the file is there but cannot be read. False with errno
// set, as stat_level_file, when nothing can be told.
bool measure_level_file(const char *path, LevelFileFacts *facts);

// Replaces the map by the 30 x 17 level read from `path`; `read`, when given, gets the
// facts of the file read, its whole extent counted (lines past the 17th and characters
// past the 30th are read only to be counted). Returns false with errno set, leaving the
// map untouched, when the file does not open or its grids cannot be allocated.
bool load_level(const char *path, LevelFileFacts *read = nullptr);

// Told each console text of the reader (load_level, graphic_for_char) in place of
// printing it, when set; left empty, as the editor leaves it, they go to standard
// output. Programs that report on a level in their own words point it elsewhere.
extern std::function<void(const char *text)> levelConsole;

// Writes the map's entries to the file `path` names, replacing it whole and durably as
// replace_file does (files/replace_file.h); `written`, when given, gets the facts of the
// new file. Returns false with errno naming the first failure, leaving any file at
// `path` whole, when the level could not be written.
bool save_level(const char *path, LevelFileFacts *written = nullptr);

// ---- Edit history ----

const int EDIT_BLOCK_MAX = 3;

// One placement: what its block's cells held before it (after an undo: what the
// placement wrote). A block of up to EDIT_BLOCK_MAX x EDIT_BLOCK_MAX cells keeps its
// cells in the fixed arrays, block cell (c, r) at element r * 3 + c. A larger block
// keeps the `largeCells` cells of it that lay inside the map in a store beside its
// stack, at the store's end while the record is the stack's top: their graphics row by
// row, then their entries in the same order. No member owns memory, so a record is
// copied by value and a stack of them is emptied at no cost a record (the undo of a
// long stroke walks them all, and every byte of a record is memory it must move).
struct EditRecord {
  int32_t savedGraphics[EDIT_BLOCK_MAX * EDIT_BLOCK_MAX];
  int32_t x, y;                 // map cell of the block's top-left cell
  int32_t width, height;        // block size in cells
  int32_t entry;                // the entry painted; the key that groups records
  int32_t savedEntries[EDIT_BLOCK_MAX * EDIT_BLOCK_MAX];
  int32_t largeCells;           // 0 for blocks of up to 3 x 3
};

extern std::vector<EditRecord> undoStack;  // top at the back
extern std::vector<EditRecord> redoStack;
extern int changeCount;         // not 0: the level has unsaved changes

// Saves the cells of the block about to be painted; called before place_tile.
// Empties redoStack and counts one change.
void record_edit(int x, int y, int width, int height, int entry);
// Each swaps the graphics and entries of the top group (the records at the top of
// the stack that painted one entry) back into the grids, moves the group to the other
// stack and tells the map's listeners the cells it restored; nothing happens when the
// stack is empty.
void undo_edits();
void redo_edits();
// Forgets both stacks and marks the level unmodified.
void clear_history();

// ---- Who is told of a change of the map ----

// The project's hooks are std::function, as here: a listener carries what it needs in
// its own captures, with no context pointer to cast back, and one type serves a plain
// function and a lambda alike.
//
// A listener hears the two kinds of change: `cellsChanged`, the map cells a paint, an
// undo or a redo wrote (the smallest rectangle that holds them, inside the map, never
// empty), and `mapReplaced`, after the whole map was replaced (a new, an opened or a
// recovered level: every cell, the size and the view origin may differ). Either may be
// empty. They are told in the order they began to listen.
struct MapListener {
  std::function<void(const CellArea &cells)> cellsChanged;
  std::function<void()> mapReplaced;
};

// Adds `listener` to the list; returns the number that takes it off again.
int listen_to_map(MapListener listener);
// Takes the listener `id` names off the list; an id no longer listed is ignored.
void stop_listening_to_map(int id);
// What the operations that change the map call once it has changed. A listener must not
// add or take off listeners while it is told. An area without cells tells no one.
void tell_cells_changed(const CellArea &cells);
void tell_map_replaced();

#endif
