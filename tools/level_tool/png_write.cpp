// The PNG writer of the level tool: libpng straight onto a temporary file beside the
// target, every write and the close checked, then one rename. libpng reports failures
// by a long jump, so the encoding step is kept free of objects with destructors.
#include "tools/level_tool/png_write.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct PngFailure {
  char message[200];
};

void on_png_error(png_structp png, png_const_charp message) {
  PngFailure *failure = static_cast<PngFailure *>(png_get_error_ptr(png));
  snprintf(failure->message, sizeof failure->message, "%s", message);
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}  // nothing a render can act on

// Encodes the picture onto `out`. Returns false with libpng's reason in `failure`.
bool encode_png(FILE *out, const unsigned char *rgb, int width, int height,
                PngFailure *failure) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, failure, on_png_error,
                                            on_png_warning);
  if (!png) {
    snprintf(failure->message, sizeof failure->message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    if (!info) snprintf(failure->message, sizeof failure->message, "out of memory");
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; y++)
    png_write_row(png, rgb + static_cast<size_t>(y) * width * 3);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The permission bits the finished file gets: the target's own when it exists, else
// those a plain fopen would give a new file (0666 less the umask).
mode_t target_mode(const std::string &path) {
  struct stat old;
  if (stat(path.c_str(), &old) == 0) return old.st_mode & 07777;
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Replaces `path` whole with what `write` puts onto the stream it is handed (returning
// false with a reason in the failure when it cannot), through a temporary file beside it.
bool replace_whole(const std::string &path, std::string &error,
                   const std::function<bool(FILE *, PngFailure *)> &write) {
  std::string folder = ".";
  size_t slash = path.rfind('/');
  if (slash != std::string::npos) folder = slash == 0 ? "/" : path.substr(0, slash);
  std::string temp = folder + "/.tarnby-level-XXXXXX";
  int fd = mkstemp(&temp[0]);
  if (fd < 0) {
    error = "cannot write in '" + folder + "': " + strerror(errno);
    return false;
  }
  FILE *out = fdopen(fd, "wb");
  if (!out) {
    error = "cannot write '" + temp + "': " + strerror(errno);
    close(fd);
    unlink(temp.c_str());
    return false;
  }
  PngFailure failure = {""};
  errno = 0;
  // The flush and close report a full disk that buffered writes have not met yet.
  bool ok = write(out, &failure) && fflush(out) == 0 && fsync(fileno(out)) == 0;
  int cause = errno;
  if (fclose(out) != 0 && ok) {
    ok = false;
    cause = errno;
  }
  if (ok && (chmod(temp.c_str(), target_mode(path)) != 0 ||
             rename(temp.c_str(), path.c_str()) != 0)) {
    ok = false;
    cause = errno;
  }
  if (ok) return true;
  unlink(temp.c_str());
  error = "cannot write '" + path + "': " + (cause ? strerror(cause) : failure.message);
  return false;
}

}  // namespace

bool write_png(const std::string &path, const unsigned char *rgb, int width, int height,
               std::string &error) {
  return replace_whole(path, error, [&](FILE *out, PngFailure *failure) {
    return encode_png(out, rgb, width, height, failure);
  });
}

bool write_file_whole(const std::string &path, const std::string &bytes, std::string &error) {
  return replace_whole(path, error, [&](FILE *out, PngFailure *) {
    return fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  });
}

bool png_bytes(const unsigned char *rgb, int width, int height, std::string &png) {
  char *bytes = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&bytes, &size);
  if (!out) return false;
  PngFailure failure = {""};
  bool ok = encode_png(out, rgb, width, height, &failure);
  ok = fclose(out) == 0 && ok;
  if (ok) png.assign(bytes, size);
  free(bytes);
  return ok;
}
