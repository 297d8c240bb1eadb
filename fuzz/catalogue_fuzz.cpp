// Fuzz target: the settings-file parser on arbitrary bytes. Whatever the engine's
// "Scenery.txt" holds, the parse must stay inside the catalogue's fixed tables and
// leave it consistent: every character maps to an entry that the table holds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "catalogue/catalogue.h"

static void check_catalogue() {
  if (tileCatalogue.lastEntry < 0 || tileCatalogue.lastEntry >= MAX_TILE_DEFS) abort();
  for (int c = 0; c < 256; c++) {
    int entry = tileCatalogue.entryByChar[c];
    if (entry < 0 || entry > tileCatalogue.lastEntry) abort();
  }
  for (int i = 0; i <= tileCatalogue.lastEntry; i++)
    if (memchr(tileCatalogue.entries[i].name, '\0', TILE_NAME_SIZE) == nullptr) abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static FILE *quiet = freopen("/dev/null", "w", stdout);  // the parse's console lines
  (void)quiet;
  memset(&tileCatalogue, 0, sizeof tileCatalogue);
  static uint8_t none;           // fmemopen wants a buffer even for no bytes
  FILE *in = fmemopen(size ? const_cast<uint8_t *>(data) : &none, size, "r");
  if (!in) return 0;
  parse_scenery(in);
  fclose(in);
  check_catalogue();
  return 0;
}
