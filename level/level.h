// The level being edited: its two grids, the level text file, and the edit history.
// Plain C++ over the catalogue; no window is needed here, so tests drive it directly.
#ifndef TARNBY_LEVEL_H
#define TARNBY_LEVEL_H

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

// Replaces the grids by two zero-filled grids of width x height cells and puts the
// view origin at (0, 0). Returns false, leaving the map and its grids untouched, when
// a size is negative, the cell count does not fit an int, or the grids cannot be allocated.
bool create_level(int width, int height);

// Writes `entry` (a catalogue index or SKY_ENTRY) and its graphics into every map cell
// the tile covers with its top-left at (x, y); cells outside the map are skipped.
void place_tile(int x, int y, int entry);

// The graphic index a level-file character stands for (prints the lookup line for
// ordinary characters).
int graphic_for_char(char c);

// Replaces the map by the 30 x 17 level read from `path`. Returns false, leaving the
// map untouched, when the file does not open.
bool load_level(const char *path);

// Writes the map's entries to `path` through a new file that is renamed over it only
// when every byte has been written. Returns false, leaving any file at `path` whole,
// when the level could not be written.
bool save_level(const char *path);

// ---- Edit history ----

const int EDIT_BLOCK_MAX = 3;

extern int changeCount;         // not 0: the level has unsaved changes

// Saves the cells of the block about to be painted; called before place_tile.
void record_edit(int x, int y, int width, int height, int entry);
void undo_edits();
void redo_edits();
void clear_history();

// Asked for after every undo or redo step; the views point it at a redraw of both map
// views, so that this layer needs no window. May be null.
extern void (*historyRedraw)();

#endif
