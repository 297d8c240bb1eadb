// The main window's double buffer: a pixmap of the window's size that every draw goes
// into, and from which a flush copies to the screen only the damaged rectangles, on any
// X server. The toolkit's own double window does the same, one copy clipped to the
// damage region, only where the server lacks the double-buffer extension; where it has
// it, the toolkit swaps the whole back buffer to the screen at every flush, and a paint
// changes one view cell and one preview pixel, so that costs the server far more than
// the change.
#define FL_INTERNALS    // Fl_X: the window's damage region, which a flush takes over
#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include "app/app.h"

Fl_Damage_Window::~Fl_Damage_Window() { release_back_buffer(); }

void Fl_Damage_Window::release_back_buffer() {
  if (backBuffer) fl_delete_offscreen(backBuffer);
  backBuffer = 0;
}

// The copy's own graphics context: a pixmap is never obscured, so the copy asks for no
// GraphicsExpose or NoExpose event, which the server would send at every flush, and its
// clip is the damage region alone.
static GC copy_context() {
  static GC context;
  if (!context) {
    XGCValues values;
    values.graphics_exposures = False;
    context = XCreateGC(fl_display, RootWindow(fl_display, fl_screen), GCGraphicsExposures,
                        &values);
  }
  return context;
}

// The X window goes, and a window shown again is drawn whole into a new buffer.
void Fl_Damage_Window::hide() {
  release_back_buffer();
  Fl_Double_Window::hide();
}

void Fl_Damage_Window::flush() {
  if (!shown()) return;
  make_current();
  Fl_X *window = Fl_X::i(this);
  if (backBuffer && (bufferWidth != w() || bufferHeight != h())) release_back_buffer();
  if (!backBuffer) {
    backBuffer = fl_create_offscreen(w(), h());
    bufferWidth = w();
    bufferHeight = h();
    // A new buffer holds nothing yet: all of it is drawn and all of it copied.
    clear_damage(FL_DAMAGE_ALL);
    if (window->region) XDestroyRegion(window->region);
    window->region = 0;
  }
  // The clips take the damage region over; none stands for the whole window.
  GC copy = copy_context();
  if (window->region)
    XSetRegion(fl_display, copy, window->region);
  else
    XSetClipMask(fl_display, copy, None);
  fl_clip_region(window->region);
  window->region = 0;
  // What was only exposed is whole in the buffer already: it is copied again, not drawn.
  if (damage() & ~FL_DAMAGE_EXPOSE) {
    fl_window = backBuffer;
    draw();
    fl_window = window->xid;
  }
  // Clipped to the damage region, one copy of its bounding box moves the region's
  // rectangles alone, each on its own, and nothing between them.
  int X, Y, W, H;
  fl_clip_box(0, 0, w(), h(), X, Y, W, H);
  if (W > 0 && H > 0) XCopyArea(fl_display, backBuffer, fl_window, copy, X, Y, W, H, X, Y);
  fl_clip_region(0);
}
