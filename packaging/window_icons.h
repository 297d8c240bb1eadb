// The desktop icon that the package installs, as the PNG files themselves, at the sizes
// a window manager shows a window's icon; made from the icon files by the build.
#pragma once

struct PngFile {
  const unsigned char *bytes;
  int size;
};

extern const PngFile WINDOW_ICONS[];
extern const int WINDOW_ICON_COUNT;
