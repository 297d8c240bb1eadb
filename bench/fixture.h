// The bench's own data: a settings file of 256 sections, an RGBA sprite sheet and a
// full 30 x 17 level, written by this code into a private folder, plus painted maps of
// any size. Both bench programs share it, so they measure the same editor state.
#ifndef TARNBY_BENCH_FIXTURE_H
#define TARNBY_BENCH_FIXTURE_H

#include <sys/types.h>

#include <string>

const int BENCH_SECTIONS = 256;
const int PAINT_ENTRY = 1;      // a 1 x 1 SolidGround tile: every drag event paints it
const int SECOND_PAINT_ENTRY = 2;  // another, for records that fall into another group

// Makes a new folder under $TMPDIR (or /tmp) holding "Scenery.txt", "gfx.png" and
// "level.txt", makes it the working directory and returns its path; exits the process
// with a message on standard error when any of it cannot be written.
std::string make_bench_folder();

// Points standard output at "console.txt" in the working directory, so the editor's
// console lines cost what they cost written to a file. Returns a descriptor that still
// reaches the original standard output.
int divert_console();

// Empties "console.txt" so that long runs do not fill the disk.
void empty_console();

// Makes the level a width x height map painted with single-cell tiles of varied
// graphics, with the view origin near its middle. Each size is painted once and kept,
// so sides of a ratio can take turns on their own maps; painting on it since is fine
// (the visible cells are laid afresh at each use). Clears the edit history.
void use_painted_map(int width, int height);
// Said before whatever replaces or changes the map in use some other way: the map is
// no longer kept (a replacement may free it), and the next use of its size paints afresh.
void forget_painted_map();

// A "Vm...:" figure (as "VmHWM", the peak resident size) of process `pid`'s
// /proc/PID/status in bytes, 0 for this process; 0 when it cannot be read.
long long status_bytes(pid_t pid, const char *field);

#endif
