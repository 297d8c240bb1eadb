// One small procedure per demo graphic, drawn in tile pixels on a background of the
// key colour (shown as sky), with alpha 0 and partial alpha where a tile wants the
// backdrop or a soft edge, so that every composition rule of the views shows.
#include "tools/demo_sheet/art.h"

#include <cstdlib>

#include "views/compose.h"

static const Rgba KEY = {KEY_COLOUR.r, KEY_COLOUR.g, KEY_COLOUR.b, 255};
static const Rgba SKY = {SKY_COLOUR.r, SKY_COLOUR.g, SKY_COLOUR.b, 255};
static const Rgba CLEAR = {SKY_COLOUR.r, SKY_COLOUR.g, SKY_COLOUR.b, 0};
static const Rgba BLACK = {20, 20, 30, 255};
static const Rgba WHITE = {255, 255, 255, 255};
static const Rgba SOIL = {139, 85, 45, 255};
static const Rgba SOIL_DARK = {105, 62, 30, 255};
static const Rgba SOIL_LIGHT = {172, 112, 62, 255};
static const Rgba WOOD = {160, 104, 52, 255};
static const Rgba WOOD_DARK = {104, 64, 30, 255};
static const Rgba LEAF = {40, 130, 45, 255};
static const Rgba LEAF_LIGHT = {80, 175, 60, 255};
static const Rgba GOLD = {250, 210, 60, 255};
static const Rgba GOLD_DARK = {190, 130, 20, 255};
static const Rgba STEEL = {175, 180, 190, 255};
static const Rgba STEEL_DARK = {95, 100, 115, 255};
static const Rgba SKIN = {250, 200, 150, 255};

// The sheet's top-left block: a corner of sky with a sun, so that a sheet viewer (and a
// preview that samples graphic 0) sees sky rather than nothing.
static void draw_corner(const Tile &t) {
  fill_tile(t, SKY);
  fill_ellipse(t, 12, 4, 3, 3, GOLD);
}

// The empty tile: all key colour, so empty cells show as sky in every view.
static void draw_empty(const Tile &t) { fill_tile(t, KEY); }

static void draw_ground(const Tile &t) {
  fill_tile(t, SOIL);
  for (int i = 0; i < 14; i++) {
    plot(t, (i * 7 + 2) % 16, (i * 11 + 3) % 16, SOIL_DARK);
    plot(t, (i * 5 + 9) % 16, (i * 3 + 1) % 16, SOIL_LIGHT);
  }
}

static void draw_grass(const Tile &t) {
  draw_ground(t);
  fill_rect(t, 0, 0, 16, 4, LEAF_LIGHT);
  for (int x = 0; x < 16; x++) plot(t, x, 4 + x % 3 / 2, LEAF);
}

// Courses of four pixels, each half a brick along from the one above, so bricks tile.
static void draw_brick(const Tile &t) {
  fill_tile(t, {214, 196, 176, 255});
  for (int course = 0; course < 4; course++)
    for (int x = -(course % 2) * 4; x < 16; x += 8)
      fill_rect(t, x, course * 4, 7, 3, {178, 64, 40, 255});
}

static void draw_question(const Tile &t) {
  static const Rgba MARK = {110, 60, 10, 255};
  fill_tile(t, MARK);
  fill_rect(t, 1, 1, 14, 14, GOLD);
  for (int corner = 0; corner < 4; corner++) plot(t, 2 + corner % 2 * 11, 2 + corner / 2 * 11, MARK);
  fill_rect(t, 5, 3, 6, 2, MARK);
  fill_rect(t, 10, 4, 2, 3, MARK);
  fill_rect(t, 8, 7, 3, 2, MARK);
  fill_rect(t, 7, 8, 2, 2, MARK);
  fill_rect(t, 7, 11, 2, 2, MARK);
}

static void draw_spikes(const Tile &t) {
  fill_tile(t, KEY);
  for (int k = 0; k < 3; k++) {
    int cx = 2 + k * 5;
    for (int y = 4; y < 14; y++) {
      int half = (y - 4) / 4;
      fill_rect(t, cx - half, y, 2 * half + 2, 1, STEEL);
      plot(t, cx - half, y, WHITE);
    }
  }
  fill_rect(t, 0, 14, 16, 2, STEEL_DARK);
}

// Translucent, so whatever the view puts behind it shows through.
static void draw_water(const Tile &t) {
  fill_tile(t, {30, 100, 220, 150});
  for (int x = 0; x < 16; x++) fill_rect(t, x, (x / 4) % 2, 1, 2, {190, 225, 255, 200});
  plot(t, 4, 8, {255, 255, 255, 230});
  plot(t, 11, 12, {255, 255, 255, 230});
}

// Between rails and rungs the sheet is fully transparent: the editor shows its backdrop.
static void draw_ladder(const Tile &t) {
  fill_tile(t, CLEAR);
  fill_rect(t, 2, 0, 2, 16, WOOD);
  fill_rect(t, 12, 0, 2, 16, WOOD);
  fill_rect(t, 4, 3, 8, 2, WOOD_DARK);
  fill_rect(t, 4, 11, 8, 2, WOOD_DARK);
}

static void draw_hero(const Tile &t) {
  fill_tile(t, KEY);
  fill_rect(t, 4, 1, 8, 3, {220, 40, 40, 255});
  fill_rect(t, 9, 3, 4, 1, {220, 40, 40, 255});
  fill_rect(t, 5, 4, 6, 4, SKIN);
  plot(t, 9, 5, BLACK);
  fill_rect(t, 4, 8, 8, 5, {40, 60, 200, 255});
  fill_rect(t, 2, 9, 2, 2, SKIN);
  fill_rect(t, 12, 9, 2, 2, SKIN);
  fill_rect(t, 4, 13, 3, 3, WOOD_DARK);
  fill_rect(t, 9, 13, 3, 3, WOOD_DARK);
}

// A coin turning about its upright axis: the frame's half width narrows to an edge.
static void draw_coin_at(const Tile &t, double halfWidth) {
  fill_tile(t, KEY);
  if (halfWidth < 2) {
    fill_rect(t, 7, 1, 2, 14, GOLD_DARK);
    return;
  }
  fill_ellipse(t, 8, 8, halfWidth, 7, GOLD_DARK);
  fill_ellipse(t, 8, 8, halfWidth - 1.2, 5.8, GOLD);
  fill_rect(t, 7, 5, 1, 5, {255, 250, 200, 255});
}
static void draw_coin_face(const Tile &t) { draw_coin_at(t, 6); }
static void draw_coin_turning(const Tile &t) { draw_coin_at(t, 4); }
static void draw_coin_edge(const Tile &t) { draw_coin_at(t, 1); }

// 3 x 1: a rope bridge of planks.
static void draw_bridge(const Tile &t) {
  fill_tile(t, KEY);
  draw_line(t, 0, 3, 47, 3, WOOD_DARK);
  for (int x = 1; x < 48; x += 6) draw_line(t, x, 3, x, 8, WOOD_DARK);
  fill_rect(t, 0, 8, 48, 5, WOOD);
  for (int x = 5; x < 48; x += 6) fill_rect(t, x, 8, 1, 5, WOOD_DARK);
}

// 2 x 1.
static void draw_bush(const Tile &t) {
  fill_tile(t, KEY);
  fill_ellipse(t, 9, 11, 6, 6, LEAF);
  fill_ellipse(t, 16, 9, 7, 7, LEAF);
  fill_ellipse(t, 24, 11, 6, 6, LEAF);
  fill_rect(t, 3, 12, 26, 4, LEAF);
  fill_ellipse(t, 14, 7, 3, 2.5, LEAF_LIGHT);
  fill_ellipse(t, 23, 9, 2, 2, LEAF_LIGHT);
}

// 2 x 2: a pipe with a rim, lit from the left.
static void draw_pipe(const Tile &t) {
  static const Rgba RIM = {20, 90, 20, 255}, BODY = {60, 180, 60, 255};
  fill_tile(t, KEY);
  fill_rect(t, 0, 0, 32, 10, RIM);
  fill_rect(t, 1, 1, 30, 8, BODY);
  fill_rect(t, 3, 10, 26, 22, RIM);
  fill_rect(t, 4, 10, 24, 22, BODY);
  fill_rect(t, 6, 2, 3, 6, {160, 235, 160, 255});
  fill_rect(t, 8, 10, 3, 22, {160, 235, 160, 255});
  fill_rect(t, 22, 10, 4, 22, {30, 125, 30, 255});
}

// 3 x 2: white puffs inside a translucent halo that the views blend or keep.
static void draw_cloud(const Tile &t) {
  static const double PUFFS[][3] = {{13, 19, 8}, {24, 13, 10}, {35, 18, 8}, {24, 21, 8}};
  fill_tile(t, KEY);
  for (const auto &p : PUFFS) fill_ellipse(t, p[0], p[1], p[2] + 2, p[2] + 2, {255, 255, 255, 110});
  for (const auto &p : PUFFS) fill_ellipse(t, p[0], p[1], p[2], p[2], WHITE);
  fill_ellipse(t, 26, 24, 9, 3, {222, 232, 246, 255});
}

// 4 x 4: the large tile, a tree with apples.
static void draw_tree(const Tile &t) {
  fill_tile(t, KEY);
  fill_rect(t, 26, 38, 12, 26, WOOD);
  draw_line(t, 29, 44, 29, 63, WOOD_DARK);
  draw_line(t, 34, 40, 34, 60, WOOD_DARK);
  static const double DARK[][3] = {{32, 20, 18}, {17, 31, 14}, {47, 31, 14}, {32, 36, 14}};
  static const double LIGHT[][3] = {{27, 16, 10}, {15, 27, 7}, {42, 24, 8}};
  for (const auto &d : DARK) fill_ellipse(t, d[0], d[1], d[2], d[2], LEAF);
  for (const auto &l : LIGHT) fill_ellipse(t, l[0], l[1], l[2], l[2], LEAF_LIGHT);
  static const int APPLES[][2] = {{20, 36}, {40, 18}, {46, 38}, {30, 42}};
  for (const auto &a : APPLES) fill_ellipse(t, a[0], a[1], 1.6, 1.6, {210, 30, 30, 255});
}

static void draw_door(const Tile &t) {
  fill_tile(t, KEY);
  fill_rect(t, 2, 5, 12, 11, WOOD_DARK);
  fill_ellipse(t, 8, 6, 6, 5, WOOD_DARK);
  fill_rect(t, 3, 6, 10, 10, WOOD);
  fill_ellipse(t, 8, 6, 5, 4, WOOD);
  draw_line(t, 8, 2, 8, 15, WOOD_DARK);
  fill_rect(t, 10, 10, 1, 2, GOLD);
}

// Drawn on a clear ground: a level never shows it, since the reader leaves "y" empty.
static void draw_heart(const Tile &t) {
  static const Rgba RED = {220, 30, 60, 255};
  fill_tile(t, CLEAR);
  fill_ellipse(t, 5, 6, 3.5, 3.5, RED);
  fill_ellipse(t, 11, 6, 3.5, 3.5, RED);
  for (int y = 7; y < 14; y++) fill_rect(t, 2 + (y - 7), y, 12 - 2 * (y - 7), 1, RED);
}

static void draw_walker(const Tile &t) {
  fill_tile(t, KEY);
  fill_ellipse(t, 8, 8, 7.5, 6.5, {150, 80, 40, 255});
  fill_rect(t, 4, 8, 8, 4, {240, 210, 170, 255});
  fill_rect(t, 5, 6, 2, 3, BLACK);
  fill_rect(t, 9, 6, 2, 3, BLACK);
  fill_rect(t, 2, 13, 5, 3, BLACK);
  fill_rect(t, 9, 13, 5, 3, BLACK);
}

static void draw_key(const Tile &t) {
  fill_tile(t, KEY);
  fill_ellipse(t, 4.5, 8, 3.5, 3.5, GOLD_DARK);
  fill_ellipse(t, 4.5, 8, 1.5, 1.5, KEY);
  fill_rect(t, 7, 7, 8, 2, GOLD_DARK);
  fill_rect(t, 11, 9, 2, 3, GOLD_DARK);
  fill_rect(t, 14, 9, 1, 3, GOLD_DARK);
}

// The goal flag's cloth is translucent, a second tile with partial alpha on the key.
static void draw_flag(const Tile &t) {
  fill_tile(t, KEY);
  fill_rect(t, 3, 2, 2, 14, STEEL);
  fill_ellipse(t, 4, 1.5, 1.5, 1.5, GOLD);
  for (int y = 3; y < 12; y++) fill_rect(t, 5, y, 9 - 2 * std::abs(y - 7), 1, {220, 30, 30, 210});
}

struct Art {
  int over, down, columns, rows;
  void (*draw)(const Tile &);
};

// Sheet positions, column then row. The 1 x 1 tiles of everyday use sit in the first
// eight columns and rows, where the preview's sample point falls inside their own block.
static const Art ART[] = {
    {0, 0, 1, 1, draw_corner},        {29, 9, 1, 1, draw_empty},
    {1, 0, 1, 1, draw_ground},        {2, 0, 1, 1, draw_grass},
    {3, 0, 1, 1, draw_brick},         {4, 0, 1, 1, draw_question},
    {5, 0, 1, 1, draw_spikes},        {6, 0, 1, 1, draw_water},
    {7, 0, 1, 1, draw_ladder},        {0, 1, 1, 1, draw_hero},
    {1, 1, 1, 1, draw_coin_face},     {2, 1, 1, 1, draw_coin_turning},
    {3, 1, 1, 1, draw_coin_edge},     {4, 1, 1, 1, draw_coin_turning},
    {0, 3, 3, 1, draw_bridge},        {4, 3, 2, 1, draw_bush},
    {0, 4, 2, 2, draw_pipe},          {3, 4, 3, 2, draw_cloud},
    {10, 3, 4, 4, draw_tree},
    // The graphics that level files fix for "z", "y", "v", "x" and "u".
    {20, 64, 1, 1, draw_door},        {1, 66, 1, 1, draw_heart},
    {7, 66, 1, 1, draw_walker},       {3, 67, 1, 1, draw_key},
    {25, 68, 1, 1, draw_flag},
};

void draw_demo_art(Sheet &sheet) {
  for (const Art &a : ART) a.draw({&sheet, a.over, a.down, a.columns, a.rows});
}

void draw_icon_art(Sheet &sheet) {
  draw_hero({&sheet, 0, 0, 1, 1});
  draw_coin_face({&sheet, 1, 0, 1, 1});
  draw_grass({&sheet, 0, 1, 1, 1});
  draw_grass({&sheet, 1, 1, 1, 1});
}
