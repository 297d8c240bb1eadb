// The level text file: one character a cell, one line a row. The reader rebuilds
// graphics from the catalogue (tiles wider than a cell by continuation from their
// neighbours); the writer replaces a file whole, through replace_file.
#include "level/level.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <sys/stat.h>

#include <algorithm>
#include <cstdarg>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "catalogue/catalogue.h"
#include "files/regular_file.h"
#include "files/replace_file.h"

const FixedLevelChar FIXED_LEVEL_CHARS[FIXED_LEVEL_CHAR_COUNT] = {
  {START_POINT_CHAR, true, NO_FIXED_GRAPHIC}, {'u', false, 2201}, {'v', false, 2119},
  {'x', false, 2147},            {'y', true, 2113},  {'z', false, 2068},
};

std::function<void(const char *text)> levelConsole;

// One console text of the reader, as printf makes it.
__attribute__((format(printf, 1, 2))) static void say(const char *pattern, ...) {
  va_list args;
  va_start(args, pattern);
  if (!levelConsole) {
    vprintf(pattern, args);
  } else {
    va_list copy;
    va_copy(copy, args);
    const int size = vsnprintf(nullptr, 0, pattern, copy);
    va_end(copy);
    std::vector<char> text(size > 0 ? size + 1 : 1, '\0');
    if (size > 0) vsnprintf(text.data(), text.size(), pattern, args);
    levelConsole(text.data());
  }
  va_end(args);
}

const FixedLevelChar *fixed_level_char(char c) {
  for (const FixedLevelChar &fixed : FIXED_LEVEL_CHARS)
    if (fixed.c == c) return &fixed;
  return nullptr;
}

// The graphic a character stands for, without a console line.
static int quiet_graphic_for_char(char c) {
  const FixedLevelChar *fixed = fixed_level_char(c);
  if (fixed && fixed->graphic != NO_FIXED_GRAPHIC) return fixed->graphic;
  const TileDef &tile = tileCatalogue.entries[tileCatalogue.entryByChar[static_cast<unsigned char>(c)]];
  return graphic_index(tile.over, tile.down);
}

int graphic_for_char(char c) {
  const FixedLevelChar *fixed = fixed_level_char(c);
  if (!fixed || fixed->graphic == NO_FIXED_GRAPHIC) {
    int entry = tileCatalogue.entryByChar[static_cast<unsigned char>(c)];
    say("matched tile '%c'to id %d (%s)\n", c, entry, tileCatalogue.entries[entry].name);
  }
  return quiet_graphic_for_char(c);
}

// Whether `graphic` lies inside `block`; if so, its column and row offsets inside it.
static bool inside_block(int graphic, const SheetBlock &block, int *dc, int *dr) {
  int row = graphic / SHEET_COLUMNS;
  int column = graphic - SHEET_COLUMNS * row;
  if (column < block.over || column >= static_cast<long long>(block.over) + block.width)
    return false;
  if (row < block.down || row >= static_cast<long long>(block.down) + block.height) return false;
  *dc = column - block.over;
  *dr = row - block.down;
  return true;
}

// The graphic of a cell of a tile wider or taller than a cell, whose block is `block`,
// continued from the graphic of the cell to its left (`left`, when `hasLeft`) and of the
// one above (`above`, when not null), both read already; `first_graphic` gives the
// graphic of the tile's top-left cell each time the reading needs it.
template <class FirstGraphic>
static int continued_graphic(const SheetBlock &block, bool hasLeft, int left, const int *above,
                             int graphic, FirstGraphic first_graphic) {
  int dc, dr;
  if (hasLeft && inside_block(left, block, &dc, &dr)) {
    if (++dc == block.width) dc = 0;
    graphic = graphic_index(static_cast<long long>(first_graphic()) + dc, dr);
  }
  if (above && inside_block(*above, block, &dc, &dr)) {
    if (++dr == block.height) dr = 0;
    graphic = graphic_index(static_cast<long long>(first_graphic()) + dc, dr);
  }
  return graphic;
}

// Reads character c into cell (p, r) of `map`, each graphic through `graphic_of`; the
// cells left of it and above it are done.
static void read_cell(LevelMap &map, int p, int r, char c, int (*graphic_of)(char)) {
  size_t cell = static_cast<size_t>(r) * map.width + p;
  map.graphicGrid[cell] = EMPTY_GRAPHIC;
  map.entryGrid[cell] = 0;
  const FixedLevelChar *fixed = fixed_level_char(c);
  if (fixed && fixed->readAsEmpty) return;
  int graphic = graphic_of(c);
  int entry = tileCatalogue.entryByChar[static_cast<unsigned char>(c)];
  map.entryGrid[cell] = entry;
  const TileDef &tile = tileCatalogue.entries[entry];
  if (tile.width > 1 || tile.height > 1)
    graphic = continued_graphic({tile.over, tile.down, tile.width, tile.height}, p > 0,
                                p > 0 ? map.graphicGrid[cell - 1] : 0,
                                r > 0 ? &map.graphicGrid[cell - map.width] : nullptr, graphic,
                                [&] { return graphic_of(c); });
  map.graphicGrid[cell] = graphic;
}

static bool character_claimed(unsigned char c) {
  return tileCatalogue.entryByChar[c] != 0 ||
         static_cast<unsigned char>(tileCatalogue.entries[0].shortForm) == c ||
         fixed_level_char(static_cast<char>(c));
}

UnclaimedCharacters find_unclaimed_characters(const LevelMap &map) {
  UnclaimedCharacters found = {0, -1, -1};
  const size_t cells = static_cast<size_t>(map.width) * map.height;
  for (size_t cell = 0; cell < cells; cell++) {
    if (character_claimed(static_cast<unsigned char>(map.entryGrid[cell]))) continue;
    if (found.count++ == 0) {
      found.firstColumn = static_cast<int>(cell % map.width);
      found.firstRow = static_cast<int>(cell / map.width);
    }
  }
  return found;
}

void weigh_level_characters(CellReadings *readings) {
  for (int c = 0; c < 256; c++) {
    const char character = static_cast<char>(c);
    const FixedLevelChar *fixed = fixed_level_char(character);
    const int entry = tileCatalogue.entryByChar[c];
    const TileDef &tile = tileCatalogue.entries[entry];
    if (fixed && fixed->readAsEmpty) {
      readings->of[c] = {0, EMPTY_GRAPHIC};
      readings->kind[c] = CellReadings::ALONE;
      readings->block[c] = {0, 0, 1, 1};
    } else {
      readings->of[c] = {entry, quiet_graphic_for_char(character)};
      readings->kind[c] = tile.width <= 1 && tile.height <= 1 ? CellReadings::ALONE
                                                              : CellReadings::CONTINUED;
      readings->block[c] = {tile.over, tile.down, tile.width, tile.height};
    }
  }
  readings->of[CellReadings::ANY_NEGATIVE] = readings->of[0];
  readings->kind[CellReadings::ANY_NEGATIVE] = readings->kind[0];
  readings->block[CellReadings::ANY_NEGATIVE] = readings->block[0];
}

// A row is read a stretch of STRETCH cells at a time: every cell as if no neighbour
// could change it (a look-up a cell, with no branch that depends on the cell: in a
// level of mixed tiles none could be foreseen), and only then the cells of tiles wider
// or taller than a cell continued in order from their neighbours.
static const int STRETCH = 64;

// The cells of a stretch whose kind has `bit`, as bits of a word (bit i: cell i).
static uint64_t cells_of_kind(const unsigned char *kinds, int count, unsigned bit) {
  uint64_t cells = 0;
  int i = 0;
#ifdef __SSE2__
  // The bit moved to each byte's top, where one instruction gathers sixteen of them.
  const int shift = 7 - __builtin_ctz(bit);
  for (; i + 16 <= count; i += 16) {
    const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kinds + i));
    const unsigned tops = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_sll_epi16(sixteen, _mm_cvtsi32_si128(shift))));
    cells |= static_cast<uint64_t>(tops) << i;
  }
#endif
  for (; i < count; i++) cells |= static_cast<uint64_t>((kinds[i] & bit) != 0) << i;
  return cells;
}

// Whether the `count` cells read (`readEntries`, `readGraphics`) differ from what the
// grids hold (`entries`, `graphics`) outside the cells of `held`: those are given the
// grids' values for the comparison, then what the reader made of them again.
static bool differs_outside(int *readEntries, int *readGraphics, const int *entries,
                            const int *graphics, int count, uint64_t held) {
  int keptEntries[STRETCH], keptGraphics[STRETCH];
  for (uint64_t rest = held; rest != 0; rest &= rest - 1) {
    const int i = __builtin_ctzll(rest);
    keptEntries[i] = readEntries[i];
    keptGraphics[i] = readGraphics[i];
    readEntries[i] = entries[i];
    readGraphics[i] = graphics[i];
  }
  const size_t bytes = count * sizeof(int);
  const bool differs =
      memcmp(readEntries, entries, bytes) != 0 || memcmp(readGraphics, graphics, bytes) != 0;
  for (uint64_t rest = held; rest != 0; rest &= rest - 1) {
    const int i = __builtin_ctzll(rest);
    readEntries[i] = keptEntries[i];
    readGraphics[i] = keptGraphics[i];
  }
  return differs;
}

void read_level_row(LevelMap &map, int r, const CellReadings &readings, HeldCells *held,
                    bool *changed) {
  const int width = map.width;
  // The row's own pointers, so that a cell's store cannot be taken to change the map's
  // size or grids and every cell reread them.
  int *const entries = map.entryGrid + static_cast<size_t>(r) * width;
  int *const graphics = map.graphicGrid + static_cast<size_t>(r) * width;
  const int *const above = r > 0 ? graphics - width : nullptr;
  for (int start = 0; start < width; start += STRETCH) {
    const int count = std::min(STRETCH, width - start);
    int *const e = entries + start, *const g = graphics + start;
    // The stretch is read into a copy; the grids hold what they held until it is whole,
    // and are written only where it differs (a level that reads as it stands, as after
    // a section added at the end of Scenery.txt, is compared and not written at all).
    int readEntries[STRETCH], readGraphics[STRETCH];
    for (int i = 0; i < count; i++) {
      const CellReadings::Reading k = readings.of[reading_slot(e[i])];
      readEntries[i] = k.entry;
      readGraphics[i] = k.graphic;
    }
    // The kinds in a loop of their own: taken in the loop above, they made it slower
    // than both loops together.
    unsigned char kinds[STRETCH];
    unsigned anyKind = 0;
    for (int i = 0; i < count; i++) {
      kinds[i] = readings.kind[reading_slot(e[i])];
      anyKind |= kinds[i];
    }
    const uint64_t continued = anyKind & CellReadings::CONTINUED
                                   ? cells_of_kind(kinds, count, CellReadings::CONTINUED)
                                   : 0;
    const uint64_t heldCells =
        anyKind & CellReadings::HELD ? cells_of_kind(kinds, count, CellReadings::HELD) : 0;
    // A continued cell looks only left and up, at cells already read: in the copy, or
    // in the grids for the stretch before and the row above.
    for (uint64_t rest = continued; rest != 0; rest &= rest - 1) {
      const int i = __builtin_ctzll(rest), p = start + i, slot = reading_slot(e[i]);
      const int first = readings.of[slot].graphic;
      const int left = i > 0 ? readGraphics[i - 1] : p > 0 ? graphics[p - 1] : 0;
      // As read_cell reads it, with what the table holds of the value.
      readGraphics[i] = continued_graphic(readings.block[slot], p > 0, left,
                                          above ? above + p : nullptr, first,
                                          [first] { return first; });
    }
    for (uint64_t rest = held ? heldCells : 0; rest != 0; rest &= rest - 1) {
      const int i = __builtin_ctzll(rest);
      held->columns[held->count] = start + i;
      held->entries[held->count] = e[i];
      held->graphics[held->count++] = g[i];
    }
    const size_t bytes = count * sizeof(int);
    if (memcmp(readEntries, e, bytes) == 0 && memcmp(readGraphics, g, bytes) == 0) continue;
    if (changed && !*changed)
      *changed = heldCells == 0 ||
                 differs_outside(readEntries, readGraphics, e, g, count, heldCells);
    memcpy(e, readEntries, bytes);
    memcpy(g, readGraphics, bytes);
  }
}

void read_level_characters(LevelMap &map) {
  CellReadings readings;
  weigh_level_characters(&readings);
  for (int r = 0; r < map.height; r++) read_level_row(map, r, readings, nullptr, nullptr);
}

// Reads the next line of `in` into row r: its first SCREEN_COLUMNS characters are
// cells when `store`, the rest is passed over unstored up to the line end (LF, or CR LF;
// a CR just before the end of the file ends the line too), so a line of any length costs
// no memory. Zero bytes are cells. A row past SCREEN_ROWS is only passed over. Returns the
// line's characters, or -1 at the end of the file, before any character.
static long long read_row(FILE *in, long long r, bool store) {
  int c = getc(in);
  if (c == EOF) return -1;
  const int stored = store && r < SCREEN_ROWS ? SCREEN_COLUMNS : 0;
  long long p = 0;
  for (; c != EOF && c != '\n'; c = getc(in)) {
    if (c == '\r') {
      int next = getc(in);
      if (next == '\n' || next == EOF) break;
      ungetc(next, in);
    }
    if (p < stored)
      read_cell(levelMap, static_cast<int>(p), static_cast<int>(r), static_cast<char>(c),
                graphic_for_char);
    p++;
  }
  return p;
}

// Reads the lines of `in` and counts its extent (the characters of its longest line, its
// rows): the first SCREEN_ROWS lines into the map's rows when `store`, the lines past them
// only when `whole`. Only characters are cells: the rows counted end at the last line
// that holds one, so empty lines at the end (as text editors leave them) make the file
// no larger.
static void read_rows(FILE *in, bool store, bool whole, long long *columns, long long *rows) {
  long long lines = 0, length;
  while ((whole || lines < SCREEN_ROWS) && (length = read_row(in, lines, store)) >= 0) {
    *columns = std::max(*columns, length);
    lines++;
    if (length > 0) *rows = lines;
  }
}

// The device, inode, size and modification time of `st` into `facts`, extent 0.
static void take_identity(const struct stat &st, LevelFileFacts *facts) {
  *facts = LevelFileFacts{};
  facts->exists = true;
  facts->device = st.st_dev;
  facts->inode = st.st_ino;
  facts->size = static_cast<uint64_t>(st.st_size);
  facts->modifiedSeconds = st.st_mtim.tv_sec;
  facts->modifiedNanoseconds = st.st_mtim.tv_nsec;
}

bool same_level_file(const LevelFileFacts &a, const LevelFileFacts &b) {
  if (!a.exists || !b.exists) return a.exists == b.exists;
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modifiedSeconds == b.modifiedSeconds && a.modifiedNanoseconds == b.modifiedNanoseconds;
}

bool stat_level_file(const char *path, LevelFileFacts *facts) {
  struct stat st;
  *facts = LevelFileFacts{};
  if (!stat_replaced_file(path, &st)) return errno == ENOENT || errno == EISDIR || errno == ENODEV;
  if (S_ISREG(st.st_mode)) take_identity(st, facts);
  return true;
}

bool measure_level_file(const char *path, LevelFileFacts *facts) {
  if (!stat_level_file(path, facts)) return false;
  if (!facts->exists) return true;
  FILE *in = open_regular_file(path);
  if (!in) return true;
  long long columns = 0, rows = 0;
  read_rows(in, false, true, &columns, &rows);
  fclose(in);
  facts->columns = columns;
  facts->rows = rows;
  return true;
}

bool load_level(const char *path, LevelFileFacts *read) {
  say("Locating map '%s'\n", path);
  // Anything but a regular file (a folder, a device, a FIFO) counts as a file that
  // does not open, so the map in memory is kept; none of them is waited for.
  FILE *in = open_regular_file(path);
  if (!in) return false;
  say("Loading map...\n");
  if (!create_level(SCREEN_COLUMNS, SCREEN_ROWS)) {
    fclose(in);
    errno = ENOMEM;
    return false;
  }
  // Lines past the 17th are read, to be counted, only when the extent is asked for.
  long long columns = 0, rows = 0;
  read_rows(in, true, read != nullptr, &columns, &rows);
  // On a descriptor open_regular_file has checked with fstat, fstat does not fail.
  struct stat st = {};
  fstat(fileno(in), &st);
  fclose(in);
  say("Loaded map\n");
  if (read) {
    take_identity(st, read);
    read->columns = columns;
    read->rows = rows;
  }
  return true;
}

// The level's text goes to the file through one buffer of whole pages, filled by the
// conversion itself and written whole: every write but the last ends on a page, so the
// flush before the rename writes no page twice, and no byte is copied twice, as a
// stream's fwrite of each row would.
static char writeBuffer[1 << 20];

namespace {
struct LevelWriter {
  int fd;
  size_t used;                  // bytes of writeBuffer filled
  bool failed;
};
}  // namespace

static void flush_writer(LevelWriter &writer) {
  if (!writer.failed && !write_all(writer.fd, writeBuffer, writer.used)) writer.failed = true;
  writer.used = 0;
}

// One entry's short form: sky for any negative entry. The index is masked so that no
// entry can read past the table (entries name slots below MAX_TILE_DEFS).
static char short_form(int entry, const char *forms, char skyForm) {
  static_assert((MAX_TILE_DEFS & (MAX_TILE_DEFS - 1)) == 0, "the mask needs a power of two");
  return entry < 0 ? skyForm : forms[entry & (MAX_TILE_DEFS - 1)];
}

// Entries as short forms into `out`. Plain arguments, not the map's fields: a char
// store may alias any field, which would reload the width at every cell. Four entries
// at a time are tested together for being plain slots (0 .. 255, no sky): then each is
// looked up with no test of its own, the one lookup a plain cell needs.
static void short_forms(const int *entries, size_t count, const char *forms, char skyForm,
                        char *out) {
  static_assert(MAX_TILE_DEFS == 256, "the four-entry test assumes slots below 256");
  size_t x = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  for (; x + 4 <= count; x += 4) {
    __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i *>(entries + x));
    __m128i plain = _mm_cmpeq_epi32(_mm_srli_epi32(four, 8), zero);
    if (_mm_movemask_ps(_mm_castsi128_ps(plain)) == 0xF) {
      out[x] = forms[entries[x]];
      out[x + 1] = forms[entries[x + 1]];
      out[x + 2] = forms[entries[x + 2]];
      out[x + 3] = forms[entries[x + 3]];
    } else {
      for (size_t k = x; k < x + 4; k++) out[k] = short_form(entries[k], forms, skyForm);
    }
  }
#endif
  for (; x < count; x++) out[x] = short_form(entries[x], forms, skyForm);
}

// Writes every row of entryGrid as short forms, each row ended by a line feed.
static bool write_rows(int fd) {
  // Each slot's short form, looked up once a save rather than by a call into the
  // catalogue per cell, which would cost more than the writing.
  char forms[MAX_TILE_DEFS];
  for (int e = 0; e < MAX_TILE_DEFS; e++) forms[e] = tile_for_entry(e).shortForm;
  const char skyForm = tile_for_entry(SKY_ENTRY).shortForm;
  const size_t width = levelMap.width;
  LevelWriter writer = {fd, 0, false};
  for (int y = 0; !writer.failed && y < levelMap.height; y++) {
    const int *entries = levelMap.entryGrid + static_cast<size_t>(y) * width;
    // A row may run over the buffer's end: it is converted up to there, the buffer
    // written, and the rest converted at its start.
    for (size_t done = 0; done < width;) {
      size_t n = std::min(width - done, sizeof writeBuffer - writer.used);
      short_forms(entries + done, n, forms, skyForm, writeBuffer + writer.used);
      writer.used += n;
      done += n;
      if (writer.used == sizeof writeBuffer) flush_writer(writer);
    }
    writeBuffer[writer.used++] = '\n';
    if (writer.used == sizeof writeBuffer) flush_writer(writer);
  }
  flush_writer(writer);
  return !writer.failed;
}

bool save_level(const char *path, LevelFileFacts *written) {
  return replace_file(path, [written](int fd) {
    if (!write_rows(fd)) return false;
    // The file's own facts once it is whole: the rename that gives it its name
    // changes neither its inode nor its modification time.
    struct stat st;
    if (!written) return true;
    if (fstat(fd, &st) != 0) return false;
    take_identity(st, written);
    written->columns = levelMap.width;
    written->rows = levelMap.height;
    return true;
  });
}
