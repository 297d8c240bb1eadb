// The PNG writer of the level tool: libpng writes through replace_file, so a picture
// (or a page) replaces its file the way a level save does, or into memory. libpng
// reports failures by a long jump, so the encoding step is kept free of objects with
// destructors.
#include "tools/level_tool/png_write.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "level/replace_file.h"

namespace {

// Where libpng's bytes go, a file or `memory` when that is set, and why encoding stopped.
struct PngSink {
  int fd;
  std::string *memory;
  int cause;                    // errno of a failed write; 0 for libpng's own failures
  char message[200];            // libpng's reason
};

void on_png_error(png_structp png, png_const_charp message) {
  PngSink *sink = static_cast<PngSink *>(png_get_error_ptr(png));
  snprintf(sink->message, sizeof sink->message, "%s", message);
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}  // nothing a render can act on

void write_to_sink(png_structp png, png_bytep bytes, png_size_t count) {
  PngSink *sink = static_cast<PngSink *>(png_get_io_ptr(png));
  if (sink->memory) {
    sink->memory->append(reinterpret_cast<const char *>(bytes), count);
  } else if (!write_all(sink->fd, bytes, count)) {
    sink->cause = errno;
    png_error(png, strerror(errno));
  }
}

void flush_nothing(png_structp) {}  // every write goes straight to its place

// Encodes the picture into `sink`. Returns false with the reason in it.
bool encode_png(PngSink *sink, const unsigned char *rgb, int width, int height) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, on_png_error, on_png_warning);
  if (!png) {
    snprintf(sink->message, sizeof sink->message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    if (!info) snprintf(sink->message, sizeof sink->message, "out of memory");
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, sink, write_to_sink, flush_nothing);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; y++)
    png_write_row(png, rgb + static_cast<size_t>(y) * width * 3);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool write_png(const std::string &path, const unsigned char *rgb, int width, int height,
               std::string &error) {
  PngSink sink = {-1, nullptr, 0, ""};
  bool encoded = true;
  bool written = replace_file(path.c_str(), [&](int fd) {
    sink.fd = fd;
    encoded = encode_png(&sink, rgb, width, height);
    // libpng's own failures have no errno; the message below names them.
    if (!encoded) errno = sink.cause ? sink.cause : EINVAL;
    return encoded;
  });
  if (written) return true;
  error = "cannot write '" + path + "': " + (encoded ? save_error_text(errno) : sink.message);
  return false;
}

bool write_file_whole(const std::string &path, const std::string &bytes, std::string &error) {
  if (replace_file(path.c_str(),
                   [&](int fd) { return write_all(fd, bytes.data(), bytes.size()); }))
    return true;
  error = "cannot write '" + path + "': " + save_error_text(errno);
  return false;
}

bool png_bytes(const unsigned char *rgb, int width, int height, std::string &png) {
  std::string bytes;
  PngSink sink = {-1, &bytes, 0, ""};
  if (!encode_png(&sink, rgb, width, height)) return false;
  png.swap(bytes);
  return true;
}
