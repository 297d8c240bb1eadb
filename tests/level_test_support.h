// Small fixtures shared by the level model's tests: a catalogue set straight into
// tileCatalogue (each test states the tiles it relies on), whole maps to compare, and
// (through test_files.h) scratch files on disk.
#ifndef TARNBY_LEVEL_TEST_SUPPORT_H
#define TARNBY_LEVEL_TEST_SUPPORT_H

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "level/level.h"
#include "tests/test_files.h"

// Parses `in` into tileCatalogue with the editor's parser; returns the messages the
// editor prints on standard output for it, run together as its console shows them.
inline std::string parse_scenery_console(FILE *in) {
  std::string console;
  const SceneryObserver observer = {nullptr, [&console](const SceneryMessage &message) {
                                       if (!message.toStandardError) console += message.text;
                                     }};
  parse_scenery(in, &observer);
  return console;
}

struct TestTile {
  const char *name;
  char shortForm;               // also claimed in entryByChar, NUL included
  int over, down, width, height;
};

// Replaces the catalogue by `tiles` as entries 0, 1, ...; all of them usable.
inline void set_catalogue(std::initializer_list<TestTile> tiles) {
  static const TileCatalogue empty{};
  tileCatalogue = empty;
  int index = 0;
  for (const TestTile &tile : tiles) {
    TileDef &def = tileCatalogue.entries[index];
    snprintf(def.name, sizeof def.name, "%s", tile.name);
    def.shortForm = tile.shortForm;
    def.over = tile.over;
    def.down = tile.down;
    def.width = tile.width;
    def.height = tile.height;
    tileCatalogue.entryByChar[static_cast<unsigned char>(tile.shortForm)] = index++;
  }
  tileCatalogue.lastEntry = index;
}

// Drops the map's grids, as before the first New or Open.
inline void drop_level() {
  delete[] levelMap.graphicGrid;
  delete[] levelMap.entryGrid;
  levelMap = LevelMap{};
}

// Both grids, cell by cell, for comparing whole maps.
struct MapCells {
  int width, height;
  std::vector<int> graphics, entries;
  bool operator==(const MapCells &other) const {
    return width == other.width && height == other.height && graphics == other.graphics &&
           entries == other.entries;
  }
};

// One cell of an expected map.
struct Cell {
  int x, y, graphic, entry;
};

// A width x height map of graphic 0 and entry 0 but for `cells`.
inline MapCells map_with(int width, int height, const std::vector<Cell> &cells) {
  const size_t size = static_cast<size_t>(width) * height;
  MapCells map{width, height, std::vector<int>(size, 0), std::vector<int>(size, 0)};
  for (const Cell &cell : cells) {
    map.graphics[cell.y * width + cell.x] = cell.graphic;
    map.entries[cell.y * width + cell.x] = cell.entry;
  }
  return map;
}

inline MapCells map_cells() {
  size_t cells = static_cast<size_t>(levelMap.width) * levelMap.height;
  MapCells map{levelMap.width, levelMap.height, {}, {}};
  if (levelMap.graphicGrid) {
    map.graphics.assign(levelMap.graphicGrid, levelMap.graphicGrid + cells);
    map.entries.assign(levelMap.entryGrid, levelMap.entryGrid + cells);
  }
  return map;
}

#endif
