// The PNG writer: libpng writes into memory or through replace_file. libpng reports
// failures by a long jump, so the encoding step is kept free of objects with destructors.
#include "files/png_write.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>

#include "files/replace_file.h"

namespace {

// Where libpng's bytes go, a file or `memory` when that is set, and why encoding stopped.
struct PngSink {
  int fd;
  std::string *memory;
  int cause;                    // errno of a failed write; 0 for libpng's own failures
  char message[200];            // the reason
};

void on_png_error(png_structp png, png_const_charp message) {
  PngSink *sink = static_cast<PngSink *>(png_get_error_ptr(png));
  snprintf(sink->message, sizeof sink->message, "%s", message);
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}  // nothing a writer can act on

void write_to_sink(png_structp png, png_bytep bytes, png_size_t count) {
  PngSink *sink = static_cast<PngSink *>(png_get_io_ptr(png));
  if (sink->memory) {
    sink->memory->append(reinterpret_cast<const char *>(bytes), count);
  } else if (!write_all(sink->fd, bytes, count)) {
    sink->cause = errno;
    png_error(png, save_error_text(errno));
  }
}

void flush_nothing(png_structp) {}  // every write goes straight to its place

// Encodes the picture into `sink`. Returns false with the reason in it.
bool encode(PngSink *sink, const unsigned char *pixels, int width, int height, int channels) {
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
  png_set_IHDR(png, info, width, height, 8, channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; y++)
    png_write_row(png, pixels + static_cast<size_t>(y) * width * channels);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool encode_png(const unsigned char *pixels, int width, int height, int channels,
                std::string &png, std::string &error) {
  std::string bytes;
  PngSink sink = {-1, &bytes, 0, ""};
  if (!encode(&sink, pixels, width, height, channels)) {
    error = sink.message;
    return false;
  }
  png.swap(bytes);
  return true;
}

bool write_png_file(const char *path, const unsigned char *pixels, int width, int height,
                    int channels, std::string &error) {
  PngSink sink = {-1, nullptr, 0, ""};
  bool encoded = true;
  bool written = replace_file(path, [&](int fd) {
    sink.fd = fd;
    encoded = encode(&sink, pixels, width, height, channels);
    // libpng's own failures have no errno; the message below names them.
    if (!encoded) errno = sink.cause ? sink.cause : EINVAL;
    return encoded;
  });
  if (!written) error = encoded ? save_error_text(errno) : sink.message;
  return written;
}
