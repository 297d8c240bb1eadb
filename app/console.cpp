// The console: the editor's lines on standard output, gathered in one buffer and written
// once a turn of the event loop, so that a drag of many paints costs one write a frame
// instead of one a line. Whatever the editor can see coming that would lose the buffer
// (a dialog's wait, the exit, a fatal error) writes it first.
#include <FL/Fl.H>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/app.h"

// Larger than every turn's lines in practice (the start-up's catalogue report of 256
// tiles is about 20 KiB); a turn that prints more only writes more than once, in order.
static char consoleBuffer[64 * 1024];

void flush_console() { fflush(stdout); }

static void flush_console_check(void *) { flush_console(); }

// An uncaught exception (a failed allocation) ends the editor through abort, which
// writes no buffer; the lines before it explain what the user did last.
static void flush_and_terminate() {
  flush_console();
  abort();
}

// The toolkit's fatal error (the display is gone) ends the editor through exit, which
// writes the buffer too.
void buffer_console() {
  setvbuf(stdout, consoleBuffer, _IOFBF, sizeof consoleBuffer);
  Fl::add_check(flush_console_check);
  std::set_terminate(flush_and_terminate);
}
