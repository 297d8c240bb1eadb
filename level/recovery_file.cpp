// The recovery file's records: written from levelMap, checked whole against the bytes
// there are and the map the snapshot claims before anything is allocated, then read
// back into a map of that size, so that no file, however made, reads or allocates
// past them.
#include "level/recovery_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

const char RECOVERY_MAGIC[] = "TARNBY-ED RECOVERY2\n";
const char RECOVERY_MAGIC_ENTRIES_ONLY[] = "TARNBY-ED RECOVERY1\n";
// The subtracted 1 is the literal's closing NUL, which sizeof counts but the file does not hold.
static_assert(sizeof RECOVERY_MAGIC - 1 == RECOVERY_MAGIC_SIZE, "the magic's size");
static_assert(sizeof RECOVERY_MAGIC_ENTRIES_ONLY - 1 == RECOVERY_MAGIC_SIZE, "the magic's size");

namespace {

// These numbers are stored in the files, so changing one would make apply_record misread or refuse
// files already written.
enum RecordKind : uint32_t {
  MAP_SIZE = 1,                 // width, height: the snapshot's first record
  CELL_RUNS = 2,                // (count, cell) runs: the snapshot's cells in order
  CELLS = 3,                    // x, y, width, height, then each cell
  VIEW = 4,                     // viewRow, viewColumn
  TEXTS = 5,                    // path, comments, the level file's facts, resolved target
  FINGERPRINT = 6,              // the catalogue's: the snapshot's second record
};

// A cell: graphic, entry (32 bits each), then its character (one byte; the earlier
// version's files have none).
const size_t CELL_BYTES = 9, ENTRIES_ONLY_CELL_BYTES = 8;

const size_t RECORD_OVERHEAD = 12;          // kind, length, checksum
// A run takes 4 + 9 = 13 bytes, so a full record carries 65536 * 13 = 851968 bytes of payload.
const size_t RUNS_PER_RECORD = 1 << 16;     // so that no snapshot record is large
// walk_records takes a greater length as damage and stops there, so a record written with a
// payload over 16777216 bytes would not be read back.
const size_t LARGEST_PAYLOAD = 16 << 20;    // the writer's records stay far below it

// FNV-1a: cheap, and any cut or flipped byte of a record changes it.
uint32_t checksum(const unsigned char *bytes, size_t size) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < size; i++) h = (h ^ bytes[i]) * 16777619u;
  return h;
}

void put32(std::string *out, uint32_t v) {
  // Shifting fixes the byte order whatever the machine's own is: 0x01020304 goes out as 04 03 02
  // 01, which get32 puts together again.
  const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
  out->append(b, 4);
}

void put64(std::string *out, uint64_t v) {
  put32(out, static_cast<uint32_t>(v));
  put32(out, static_cast<uint32_t>(v >> 32));
}

// Starts a record of `kind` in `out`; end_record fills in its length and checksum.
size_t begin_record(std::string *out, RecordKind kind) {
  // An offset and not a pointer, because the appends that follow may move the string's buffer.
  size_t start = out->size();
  put32(out, kind);
  put32(out, 0);
  return start;
}

void end_record(std::string *out, size_t start) {
  // The 8 bytes of kind and length are not counted. A view record spans 16 bytes at this point, so
  // its length is 8. Everything appended since begin_record counts as payload, so one record must
  // be ended before the next is begun.
  uint32_t length = static_cast<uint32_t>(out->size() - start - 8);
  for (int i = 0; i < 4; i++) (*out)[start + 4 + i] = static_cast<char>(length >> (8 * i));
  // The sum is taken after the length is filled in and covers kind, length and payload, the same
  // bytes walk_records sums.
  put32(out, checksum(reinterpret_cast<const unsigned char *>(out->data()) + start,
                      out->size() - start));
}

// The character is worked out from the entry alone, so two cells with equal graphic and entry give
// the same 9 bytes. The run search in append_recovery_snapshot relies on this when it compares
// only the two grids.
void put_cell(std::string *out, size_t cell) {
  const int entry = levelMap.entryGrid[cell];
  put32(out, static_cast<uint32_t>(levelMap.graphicGrid[cell]));
  put32(out, static_cast<uint32_t>(entry));
  out->push_back(level_character(entry));
}

// The length goes first and no terminator follows. The text must hold no NUL and keep within the
// limit read_texts sets for it, since get_text refuses either and the whole file is then refused.
void put_text(std::string *out, const std::string &text) {
  put32(out, static_cast<uint32_t>(text.size()));
  out->append(text);
}

// Reads little-endian numbers from a payload; every read past its end fails.
struct Reader {
  const unsigned char *at, *end;
  bool get32(uint32_t *v) {
    // Comparing the distance left, rather than at + 4 with end, never forms a pointer beyond the
    // buffer.
    if (end - at < 4) return false;
    *v = at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
    at += 4;
    return true;
  }
  // Negative numbers travel as their 32-bit pattern, so 0xFFFFFFFF comes back as -1.
  bool get_int(int32_t *v) {
    uint32_t u;
    if (!get32(&u)) return false;
    *v = static_cast<int32_t>(u);
    return true;
  }
  bool get64(uint64_t *v) {
    uint32_t lo, hi;
    if (!get32(&lo) || !get32(&hi)) return false;
    *v = lo | static_cast<uint64_t>(hi) << 32;
    return true;
  }
  bool get8(unsigned char *v) {
    if (end == at) return false;
    *v = *at++;
    return true;
  }
  // The length is checked against both the limit and the bytes left before anything is copied, so
  // a false length cannot cause a large allocation.
  bool get_text(std::string *text, size_t longest) {
    uint32_t n;
    if (!get32(&n) || n > longest || static_cast<size_t>(end - at) < n) return false;
    text->assign(reinterpret_cast<const char *>(at), n);
    at += n;
    return text->find('\0') == std::string::npos;
  }
};

bool entry_fits(int32_t entry) { return entry >= SKY_ENTRY && entry < MAX_TILE_DEFS; }

}  // namespace

// A snapshot before its cells: the magic, the map's size, the fingerprint, the view
// origin and the texts.
static void append_snapshot_head(const RecoveryTexts &texts, std::string *out) {
  // The order matters to the reader: it refuses other records until the size is known, and in this
  // format it refuses cell runs until the fingerprint has been read.
  out->append(RECOVERY_MAGIC, RECOVERY_MAGIC_SIZE);
  size_t start = begin_record(out, MAP_SIZE);
  put32(out, static_cast<uint32_t>(levelMap.width));
  put32(out, static_cast<uint32_t>(levelMap.height));
  end_record(out, start);
  start = begin_record(out, FINGERPRINT);
  put64(out, tileCatalogue.fingerprint);
  end_record(out, start);
  append_recovery_view(out);
  append_recovery_texts(texts, out);
}

// Writes the map as a single repeated cell without scanning the grids, so it may be called only
// while all cells are alike. A map of no cells gets an empty run record and cell 0 is not touched.
void append_recovery_blank_snapshot(const RecoveryTexts &texts, std::string *out) {
  append_snapshot_head(texts, out);
  size_t start = begin_record(out, CELL_RUNS);
  // Every cell is the first one's.
  for (size_t left = static_cast<size_t>(levelMap.width) * levelMap.height; left > 0;) {
    const size_t run = std::min<size_t>(left, UINT32_MAX);
    put32(out, static_cast<uint32_t>(run));
    put_cell(out, 0);
    left -= run;
  }
  end_record(out, start);
}

// Run-length encodes the cells in row order, and a run may go on from one row into the next. Cells
// A A A B become (3, A) (1, B), a payload of 26 bytes.
void append_recovery_snapshot(const RecoveryTexts &texts, std::string *out) {
  append_snapshot_head(texts, out);
  const size_t cells = static_cast<size_t>(levelMap.width) * levelMap.height;
  size_t runs = 0;
  size_t start = begin_record(out, CELL_RUNS);
  for (size_t i = 0; i < cells;) {
    size_t j = i + 1;
    // The bound on j - i keeps the count within the 32 bits it is written in.
    while (j < cells && j - i < UINT32_MAX && levelMap.graphicGrid[j] == levelMap.graphicGrid[i] &&
           levelMap.entryGrid[j] == levelMap.entryGrid[i])
      j++;
    // A full record is closed only once another run is waiting, so no empty record trails the last
    // one.
    if (runs == RUNS_PER_RECORD) {
      end_record(out, start);
      start = begin_record(out, CELL_RUNS);
      runs = 0;
    }
    put32(out, static_cast<uint32_t>(j - i));
    put_cell(out, i);
    runs++;
    i = j;
  }
  end_record(out, start);
}

// The exact number of bytes append_recovery_cells adds: the 16 are x, y, width and height. An area
// of 2 x 3 takes 12 + 16 + 54 = 82. Both must change together.
size_t recovery_cells_size(const CellArea &cells) {
  return RECORD_OVERHEAD + 16 + CELL_BYTES * static_cast<size_t>(cells.width) * cells.height;
}

// The area must already lie inside the map, as cells_inside_map returns it. Nothing is clipped
// here, and read_cells refuses an area that reaches outside.
void append_recovery_cells(const CellArea &cells, std::string *out) {
  size_t start = begin_record(out, CELLS);
  put32(out, static_cast<uint32_t>(cells.x));
  put32(out, static_cast<uint32_t>(cells.y));
  put32(out, static_cast<uint32_t>(cells.width));
  put32(out, static_cast<uint32_t>(cells.height));
  for (int r = 0; r < cells.height; r++) {
    // The index is worked in size_t and then runs along the row: with a map 100 wide, x 5 and y 2
    // begin at cell 205.
    size_t cell = static_cast<size_t>(cells.y + r) * levelMap.width + cells.x;
    for (int c = 0; c < cells.width; c++, cell++) put_cell(out, cell);
  }
  end_record(out, start);
}

void append_recovery_view(std::string *out) {
  size_t start = begin_record(out, VIEW);
  put32(out, static_cast<uint32_t>(levelMap.viewRow));
  put32(out, static_cast<uint32_t>(levelMap.viewColumn));
  end_record(out, start);
}

void append_recovery_texts(const RecoveryTexts &texts, std::string *out) {
  size_t start = begin_record(out, TEXTS);
  put_text(out, texts.path);
  put_text(out, texts.comments);
  const LevelFileFacts &f = texts.file;
  put32(out, f.exists ? 1 : 0);
  put64(out, f.device);
  put64(out, f.inode);
  put64(out, f.size);
  put64(out, static_cast<uint64_t>(f.modifiedSeconds));
  put64(out, static_cast<uint64_t>(f.modifiedNanoseconds));
  put64(out, static_cast<uint64_t>(f.columns));
  put64(out, static_cast<uint64_t>(f.rows));
  // The target stays last because files with the older magic end their texts before it, and
  // read_texts then reads the shared part the same way for both.
  put_text(out, texts.target);
  end_record(out, start);
}

namespace {

// The level being read back: checked only (no map), or written into `map`.
struct Rebuild {
  // Must be set, with charactersKept already decided, before any record is applied: the size of a
  // cell and the records allowed depend on it.
  RecoveryHeader *header;
  size_t maxCells;
  LevelMap *map = nullptr;
  // When true, the entry grid receives each cell's character code in place of its entry.
  bool characters = false;
  bool sized = false, fingerprinted = false;
  // Carried from one run record to the next, so that each goes on where the last stopped. It never
  // passes cells().
  size_t cellsFilled = 0;
  size_t cells() const { return static_cast<size_t>(header->width) * header->height; }
  size_t cell_bytes() const { return header->charactersKept ? CELL_BYTES : ENTRIES_ONLY_CELL_BYTES; }
  // Files with the older magic carry no fingerprint, so none is asked of them. A map of no cells
  // is whole as soon as its size, and where needed its fingerprint, are read.
  bool snapshot_whole() const {
    return sized && cellsFilled == cells() && (fingerprinted || !header->charactersKept);
  }
};

// One cell of a record; false when its entry is one no map holds.
bool get_cell(Reader &in, const Rebuild &b, int32_t *graphic, int32_t *entry, unsigned char *c) {
  if (!in.get_int(graphic) || !in.get_int(entry) || !entry_fits(*entry)) return false;
  // The older cells end after the entry, so the character is derived just as put_cell derives it.
  if (!b.header->charactersKept) {
    *c = static_cast<unsigned char>(level_character(*entry));
    return true;
  }
  return in.get8(c);
}

// Callers have already checked that at + count stays within the map, and the grids must be of the
// header's size. On the checking pass there is no map and nothing is written.
void put_cell_into(const Rebuild &b, size_t at, size_t count, int32_t graphic, int32_t entry,
                   unsigned char c) {
  if (!b.map) return;
  std::fill(b.map->graphicGrid + at, b.map->graphicGrid + at + count, graphic);
  std::fill(b.map->entryGrid + at, b.map->entryGrid + at + count, b.characters ? c : entry);
}

bool read_map_size(Reader &in, Rebuild &b, std::string *why) {
  int32_t width, height;
  // A second size record is refused, because cells already counted or written were placed by the
  // first.
  if (b.sized || !in.get_int(&width) || !in.get_int(&height) || width < 0 || height < 0) return false;
  // Both sides are below 2^31, so the 64-bit product cannot overflow. The reason set here replaces
  // the general message walk_records would give.
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > b.maxCells) {
    *why = "its map of " + std::to_string(width) + " x " + std::to_string(height) +
           " cells is larger than the editor recovers";
    return false;
  }
  b.header->width = width;
  b.header->height = height;
  b.sized = true;
  return true;
}

bool read_fingerprint(Reader &in, Rebuild &b) {
  if (!b.sized || b.fingerprinted || !b.header->charactersKept) return false;
  b.fingerprinted = in.get64(&b.header->fingerprint);
  return b.fingerprinted;
}

// Runs past the map's last cell break the rules, so a whole snapshot takes no more.
bool read_cell_runs(Reader &in, Rebuild &b) {
  if (!b.sized || (b.header->charactersKept && !b.fingerprinted)) return false;
  while (in.at < in.end) {
    uint32_t count;
    int32_t graphic, entry;
    unsigned char c;
    if (!in.get32(&count) || !get_cell(in, b, &graphic, &entry, &c)) return false;
    // Subtracting is exact because cellsFilled never exceeds cells(). With 100 cells and 90
    // filled, a run of 10 is taken and one of 11 refused. A run of zero is refused too.
    if (count == 0 || count > b.cells() - b.cellsFilled) return false;
    put_cell_into(b, b.cellsFilled, count, graphic, entry, c);
    b.cellsFilled += count;
  }
  return true;
}

bool read_cells(Reader &in, Rebuild &b) {
  int32_t x, y, w, h;
  // Changed cells are laid over the snapshot, so they are refused until it is whole. Later records
  // overwrite earlier ones, which makes their order in the file part of the result.
  if (!b.snapshot_whole() || !in.get_int(&x) || !in.get_int(&y) || !in.get_int(&w) ||
      !in.get_int(&h))
    return false;
  const RecoveryHeader &l = *b.header;
  // The sums are widened so that a large x + w cannot wrap round and pass. The byte count must
  // match exactly before a cell is read: a 2 x 3 area needs 54 bytes, or 48 in an older file.
  if (x < 0 || y < 0 || w < 0 || h < 0 || static_cast<int64_t>(x) + w > l.width ||
      static_cast<int64_t>(y) + h > l.height ||
      static_cast<uint64_t>(in.end - in.at) != b.cell_bytes() * static_cast<uint64_t>(w) * h)
    return false;
  for (int r = 0; r < h; r++)
    for (int c = 0; c < w; c++) {
      int32_t graphic, entry;
      unsigned char character;
      if (!get_cell(in, b, &graphic, &entry, &character)) return false;
      put_cell_into(b, static_cast<size_t>(y + r) * l.width + (x + c), 1, graphic, entry,
                    character);
    }
  return true;
}

bool read_view(Reader &in, Rebuild &b) {
  int32_t row, column;
  if (!b.sized || !in.get_int(&row) || !in.get_int(&column)) return false;
  // An origin equal to the height or width is accepted, which also lets a map of no cells keep its
  // origin of 0, 0.
  if (row < 0 || column < 0 || row > b.header->height || column > b.header->width) return false;
  b.header->viewRow = row;
  b.header->viewColumn = column;
  return true;
}

bool read_texts(Reader &in, Rebuild &b) {
  // Read into a local and copied to the header only when all of it holds, so a refused record
  // leaves the earlier texts in place. A later texts record replaces them whole.
  RecoveryTexts t;
  uint32_t exists;
  uint64_t seconds, nanoseconds, columns, rows;
  LevelFileFacts &f = t.file;
  if (!b.sized || !in.get_text(&t.path, RECOVERY_PATH_MAX) ||
      !in.get_text(&t.comments, RECOVERY_COMMENTS_MAX) || !in.get32(&exists) || exists > 1 ||
      !in.get64(&f.device) || !in.get64(&f.inode) || !in.get64(&f.size) || !in.get64(&seconds) ||
      !in.get64(&nanoseconds) || !in.get64(&columns) || !in.get64(&rows) ||
      (b.header->charactersKept && !in.get_text(&t.target, RECOVERY_TARGET_MAX)))
    return false;
  f.exists = exists == 1;
  f.modifiedSeconds = static_cast<int64_t>(seconds);
  f.modifiedNanoseconds = static_cast<int64_t>(nanoseconds);
  f.columns = static_cast<int64_t>(columns);
  f.rows = static_cast<int64_t>(rows);
  b.header->texts = t;
  return true;
}

// Applies one record whose checksum held; false when it breaks the format's rules.
bool apply_record(uint32_t kind, Reader in, Rebuild &b, std::string *why) {
  bool applied;
  switch (kind) {
    case MAP_SIZE: applied = read_map_size(in, b, why); break;
    case FINGERPRINT: applied = read_fingerprint(in, b); break;
    case CELL_RUNS: applied = read_cell_runs(in, b); break;
    case CELLS: applied = read_cells(in, b); break;
    case VIEW: applied = read_view(in, b); break;
    case TEXTS: applied = read_texts(in, b); break;
    default: applied = false; break;
  }
  // Bytes left over break the format as much as missing ones do, so a payload must be used up
  // exactly.
  return applied && in.at == in.end;
}

bool all_zero(const unsigned char *bytes, size_t size) {
  for (size_t i = 0; i < size; i++)
    if (bytes[i] != 0) return false;
  return true;
}

// Walks the records of the `size` bytes at `bytes` (after the magic), applying each.
bool walk_records(const unsigned char *bytes, size_t size, Rebuild &b, std::string *why) {
  // The caller must pass at least the magic's bytes, since the loop and the size kept below count
  // from there.
  size_t at = RECOVERY_MAGIC_SIZE;
  while (at < size) {
    Reader header{bytes + at, bytes + size};
    uint32_t kind, length, sum;
    // The tests run in this order for a reason: once both numbers have been read, at least 8 bytes
    // remain, so size - at - 8 cannot wrap below zero. The 4 added are the checksum's.
    bool whole = header.get32(&kind) && header.get32(&length) && length <= LARGEST_PAYLOAD &&
                 size - at - 8 >= static_cast<size_t>(length) + 4;
    if (whole) {
      Reader tail{bytes + at + 8 + length, bytes + size};
      whole = tail.get32(&sum) && sum == checksum(bytes + at, 8 + static_cast<size_t>(length));
    }
    std::string broken;
    // A record that is intact but breaks the rules refuses the whole file, even after a whole
    // snapshot, unlike a cut or damaged one, which only ends the walk.
    if (whole && !apply_record(kind, Reader{bytes + at + 8, bytes + at + 8 + length}, b, &broken)) {
      *why = broken.empty() ? "a record at byte " + std::to_string(at) + " breaks its format"
                            : broken;
      return false;
    }
    if (!whole) {
      // Damage before the snapshot is whole leaves no map to recover. After it, the records up to
      // here are kept and the rest is dropped.
      if (!b.snapshot_whole()) break;
      b.header->wholeBytes = at;
      // A tail of zeros is reported as nothing lost. It cannot pass for a record either: the
      // checksum of 8 zero bytes is a product of odd numbers, hence odd, and never matches a
      // stored 0.
      b.header->bytesIgnored = all_zero(bytes + at, size - at) ? 0 : size - at;
      return true;
    }
    at += 8 + static_cast<size_t>(length) + 4;
  }
  b.header->wholeBytes = at;
  if (b.snapshot_whole()) return true;
  *why = "it ends, or is damaged, before its map is whole";
  return false;
}

}  // namespace

// The checking pass: it goes through every record without a map, so the caller learns the size,
// view and texts before making any grids.
bool read_recovery_header(const unsigned char *bytes, size_t size, size_t maxCells,
                          RecoveryHeader *header, std::string *why) {
  *header = RecoveryHeader();
  why->clear();
  // The size is tested first so that memcmp does not read past a short file.
  const bool current = size >= RECOVERY_MAGIC_SIZE &&
                       memcmp(bytes, RECOVERY_MAGIC, RECOVERY_MAGIC_SIZE) == 0;
  if (!current && (size < RECOVERY_MAGIC_SIZE ||
                   memcmp(bytes, RECOVERY_MAGIC_ENTRIES_ONLY, RECOVERY_MAGIC_SIZE) != 0)) {
    *why = "it is no recovery file of this editor";
    return false;
  }
  header->charactersKept = current;
  Rebuild b{header, maxCells};
  return walk_records(bytes, size, b, why);
}

// The writing pass over bytes read_recovery_header has accepted. They must be the same bytes, and
// map must already have grids of header.width by header.height, since none are made here.
void build_recovered_cells(const unsigned char *bytes, const RecoveryHeader &header,
                           LevelMap &map, bool characters) {
  // The walk fills in a header as it goes, so it gets a copy and the caller's stays as it was.
  RecoveryHeader again = header;
  // The size was held to the caller's limit on the checking pass, so no limit is set again.
  Rebuild b{&again, SIZE_MAX, &map, characters};
  std::string why;
  // Stopping at wholeBytes leaves out the damaged tail, so the walk covers just the records
  // already found whole.
  walk_records(bytes, header.wholeBytes, b, &why);
}
