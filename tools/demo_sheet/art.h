// The demo tile art: which picture stands at which sheet position. The positions are
// the ones demo/Scenery.txt names, and those that level files fix for "u" to "z".
#ifndef TARNBY_DEMO_ART_H
#define TARNBY_DEMO_ART_H

#include "tools/demo_sheet/canvas.h"

// Draws every demo graphic into its blocks; leaves separators and unused blocks alone.
void draw_demo_art(Sheet &sheet);
// Draws the editor icon's scene into the sheet's top-left 2 x 2 blocks: the hero beside
// a coin, on grass, all from the demo art.
void draw_icon_art(Sheet &sheet);

#endif
