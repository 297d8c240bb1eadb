// The tile palette: "Sky", "Start" and one radio button per usable catalogue entry,
// each showing the entry's graphics. Pressing one sets the entry the left button paints.
#include <FL/Fl_RGB_Image.H>

#include <new>

#include "views/views.h"

Fl_Round_Button *skyButton;
Fl_Round_Button *startButton;
int selectedEntry;
static Fl_Group *paletteGroup;  // the group build_palette filled

static void sky_pressed(Fl_Widget *, void *) { selectedEntry = 0; }

static void start_pressed(Fl_Widget *, void *) {
  selectedEntry = tileCatalogue.entryByChar[static_cast<unsigned char>(START_POINT_CHAR)];
}

static void palette_button_pressed(Fl_Widget *, void *entry) {
  selectedEntry = static_cast<int>(reinterpret_cast<long>(entry));
}

static Fl_Round_Button *make_radio_button(int x, int y, int w, int h, const char *label,
                                          const char *tip) {
  Fl_Round_Button *b = new Fl_Round_Button(x, y, w, h, label);
  b->tooltip(tip);
  b->type(FL_RADIO_BUTTON);
  return b;
}

void make_fixed_palette_buttons() {
  skyButton = make_radio_button(650, 200, 50, 20, "Sky", "Sky");
  skyButton->down_box(FL_ROUND_DOWN_BOX);
  skyButton->callback(sky_pressed);
  startButton = make_radio_button(650, 180, 55, 20, "Start", "Start point for hero");
  startButton->down_box(FL_ROUND_DOWN_BOX);
  startButton->callback(start_pressed);
}

// A copy of `name` without its '&' characters; the toolkit keeps the pointer, so it is
// never freed.
static const char *tooltip_text(const char *name) {
  char *text = new char[TILE_NAME_SIZE];
  int n = 0;
  for (int i = 0; i < TILE_NAME_SIZE - 1 && name[i]; i++)
    if (name[i] != '&') text[n++] = name[i];
  text[n] = '\0';
  return text;
}

void make_tile_image(Fl_Widget *button, int entry) {
  const SheetImage sheet = sprite_sheet_image();
  const TileDef &tile = tileCatalogue.entries[entry];
  const int w = palette_cells(tile.width) * CELL_PIXELS;
  const int h = palette_cells(tile.height) * CELL_PIXELS;
  // An entry without cells has nothing to show, and the toolkit takes no empty image.
  if (!sheet.pixels || w == 0 || h == 0) return;
  unsigned char *pixels = new (std::nothrow) unsigned char[static_cast<size_t>(w) * h * 3];
  if (!pixels) return;
  compose_tile_image(sheet, tile, pixels);
  button->image(new Fl_RGB_Image(pixels, w, h, 3));
}

// Frees a button's picture and its pixels, which the picture does not own.
static void release_tile_image(Fl_Widget *button) {
  Fl_RGB_Image *image = static_cast<Fl_RGB_Image *>(button->image());
  if (!image) return;
  button->image(nullptr);
  delete[] image->array;
  delete image;
}

void refresh_palette_images() {
  if (!paletteGroup) return;
  for (int i = 0; i < paletteGroup->children(); i++) {
    Fl_Widget *button = paletteGroup->child(i);
    if (button->callback() != palette_button_pressed) continue;
    release_tile_image(button);
    make_tile_image(button, static_cast<int>(button->argument()));
    button->redraw();
  }
}

// The entry whose button stands for character `c` in the catalogue in force: the entry
// that claims it, when that entry has a button; -1 otherwise.
static int usable_entry_for(char c) {
  const int entry = tileCatalogue.entryByChar[static_cast<unsigned char>(c)];
  const bool claimed = entry != 0 || tileCatalogue.entries[0].shortForm == c;
  return claimed && entry < tileCatalogue.lastEntry ? entry : -1;
}

void rebuild_palette(const TileCatalogue &before) {
  if (!paletteGroup) return;
  // A tile button that was set names its tile by the character, which outlives the entry.
  int selectedCharacter = -1;
  for (int i = paletteGroup->children() - 1; i >= 0; i--) {
    Fl_Widget *button = paletteGroup->child(i);
    if (button->callback() != palette_button_pressed) continue;
    if (static_cast<Fl_Button *>(button)->value())
      selectedCharacter = static_cast<unsigned char>(before.entries[button->argument()].shortForm);
    release_tile_image(button);
    delete[] button->tooltip();
    paletteGroup->remove(button);
    delete button;
  }
  Fl_Group *current = Fl_Group::current();
  paletteGroup->begin();
  build_palette(paletteGroup);
  paletteGroup->end();
  Fl_Group::current(current);
  // "Sky" keeps entry 0; "Start" takes the start point's entry of the new catalogue.
  if (startButton->value()) start_pressed(startButton, nullptr);
  if (selectedCharacter >= 0) {
    const int entry = usable_entry_for(static_cast<char>(selectedCharacter));
    selectedEntry = entry < 0 ? 0 : entry;
    for (int i = 0; entry >= 0 && i < paletteGroup->children(); i++) {
      Fl_Widget *button = paletteGroup->child(i);
      if (button->callback() == palette_button_pressed && button->argument() == entry)
        static_cast<Fl_Button *>(button)->setonly();
    }
  }
  paletteGroup->redraw();
}

void build_palette(Fl_Group *group) {
  paletteGroup = group;
  for (const PaletteButton &p : layout_palette(tileCatalogue, group->w())) {
    Fl_Round_Button *b = make_radio_button(p.x, p.y, p.w, p.h, nullptr,
                                           tooltip_text(tileCatalogue.entries[p.entry].name));
    b->callback(palette_button_pressed, reinterpret_cast<void *>(static_cast<long>(p.entry)));
    make_tile_image(b, p.entry);
  }
}
