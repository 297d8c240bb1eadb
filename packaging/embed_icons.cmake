# Writes OUT, a C++ source that holds the PNG files ICONS (separated by commas) byte for
# byte as WINDOW_ICONS, so that the editor's window shows the very pictures the package
# installs. Usage: cmake -DOUT=window_icons.cpp -DICONS=a.png,b.png -P embed_icons.cmake
string(REPLACE "," ";" ICONS "${ICONS}")
set(arrays "")
set(table "")
set(n 0)
foreach(icon ${ICONS})
  file(READ ${icon} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "static const unsigned char icon${n}[] = {${bytes}};\n")
  string(APPEND table "    {icon${n}, ${size}},\n")
  math(EXPR n "${n} + 1")
endforeach()
file(WRITE ${OUT} "// Made by packaging/embed_icons.cmake from the installed icons; not to be edited.
#include \"packaging/window_icons.h\"

${arrays}
const PngFile WINDOW_ICONS[] = {
${table}};
const int WINDOW_ICON_COUNT = ${n};
")
