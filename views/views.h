// The map views and the palette: the sprite sheet, the editor view with its frame and
// scrollbars, the preview, and the tile-selection buttons. Widgets are made once by the
// main window's builder, each at its place in the creation order, and live until exit.
#ifndef TARNBY_VIEWS_H
#define TARNBY_VIEWS_H

#include <FL/Fl_Box.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_PNG_Image.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Scrollbar.H>

#include <algorithm>

#include "views/compose.h"
#include "views/palette_layout.h"
#include "views/sheet_decode.h"

class Fl_Editor_Map : public Fl_Box {
public:
  Fl_Editor_Map(int X, int Y, int W, int H);
  void draw() override;
  int handle(int event) override;
};

class Fl_Preview_Map : public Fl_Box {
public:
  Fl_Preview_Map(int X, int Y, int W, int H, const char *label);
  void draw() override;
};

// Null until loaded, and when "gfx.png" was refused before decoding; w() 0 when the
// toolkit failed to decode it.
extern Fl_PNG_Image *spriteSheet;
extern Fl_Scrollbar *verticalScrollbar;
extern Fl_Scrollbar *horizontalScrollbar;
extern Fl_Box *editorFrame;
extern Fl_Editor_Map *editorMap;
extern Fl_Preview_Map *previewMap;
extern Fl_Round_Button *skyButton;
extern Fl_Round_Button *startButton;
extern int selectedEntry;                // the entry the left mouse button paints

// The editor view's painting rules, for the event state's buttons (Fl::event_state()):
// whether a drag paints with them and the selection as it is, and which entry they paint.
bool drag_paints(int state);
int entry_for_buttons(int state);

// Reads "gfx.png" in the working folder through read_sheet_file and sheet_bytes_fit
// and decodes it into spriteSheet, once: a call after the first changes nothing. A file
// that is missing, unreadable or refused leaves spriteSheet null, one the toolkit cannot
// decode an image of width 0; the editor then runs without a sheet.
void load_sprite_sheet();
// Reads "gfx.png" again within the same bounds and, when it decodes to a picture the
// views can use, makes it the sheet and redraws the palette's pictures and both map
// views. Returns false with the reason in `why`, leaving the sheet in use and every
// picture as it was, when the file cannot be read or is no whole picture.
bool reload_sprite_sheet(std::string *why);
// The `size` PNG bytes at `png` (at most 16 MiB) as the toolkit decodes them for the
// editor; null when sheet_bytes_fit refuses them.
Fl_PNG_Image *decode_toolkit_sheet(const unsigned char *png, size_t size);
// A number that changes whenever load_sprite_sheet or reload_sprite_sheet changes the
// sheet, so that what was composed from the one before can be told apart.
unsigned sprite_sheet_generation();
// The loaded sheet's bytes for composition; pixels null when there is no usable sheet
// (not loaded, failed to decode, or a depth other than 1 to 4).
SheetImage sprite_sheet_image();
// The same for any image the toolkit decoded (null allowed).
SheetImage toolkit_sheet_view(const Fl_PNG_Image *image);
// Draws graphic index g's 16 x 16 cell, as compose_cell gives it from the loaded sheet,
// at (X, Y) of the window being drawn; only inside a widget's draw(). Changes no state.
void draw_cell(int g, int X, int Y);
// Makes both map views listeners of the map's changes: the cells a paint, an undo or a
// redo wrote are marked as damaged wherever each view shows them, so that the toolkit
// redraws those pixels alone at its next flush; a replaced map redraws both whole.
// Called once, when both views exist.
void damage_views_on_map_changes();

// Widget makers, each called once by the main window's builder at its place in the
// order: each adds its widgets to the toolkit's current group, sets the globals it
// names, and its widgets live until exit.
void make_fixed_palette_buttons();       // skyButton and startButton
// One radio button for each usable catalogue entry, laid out by layout_palette for
// `group`'s width (the current group), each setting selectedEntry to its entry when
// pressed and showing its picture (make_tile_image). The catalogue and the sheet are
// loaded first.
void build_palette(Fl_Group *group);
// Gives `button` the picture of catalogue entry `entry` as compose_tile_image makes it
// from the loaded sheet, kept until exit. Without a sheet, for an entry without cells,
// or when there is no memory for the picture, the button keeps the image it had.
void make_tile_image(Fl_Widget *button, int entry);
// Cuts every tile button's picture again from the sheet in use.
void refresh_palette_images();
// Makes the tile buttons again for the catalogue now in force, which replaced `before`.
// A tile selected before stays selected by its character when a usable entry claims it
// now; else no tile is selected (entry 0, as at start). "Sky" and "Start" stay as set.
void rebuild_palette(const TileCatalogue &before);
void make_editor_view();                 // verticalScrollbar, horizontalScrollbar, editorFrame, editorMap
void make_preview_map();                 // previewMap

#endif
