// Pictures compared pixel for pixel after decoding: a PNG file against another, or
// against RGB pixels read back from a window. Each returns "" when they are equal, else
// the first difference, for the failure message.
#ifndef TARNBY_TESTS_PICTURE_COMPARE_H
#define TARNBY_TESTS_PICTURE_COMPARE_H

#include <FL/Fl_PNG_Image.H>

#include <string>

// `rgb`: `width` x `height` pixels, 3 bytes a pixel, rows without gaps.
inline std::string compare_with_picture(const unsigned char *rgb, int width, int height,
                                        const std::string &picturePath) {
  Fl_PNG_Image picture(picturePath.c_str());
  if (picture.w() <= 0) return "no picture " + picturePath;
  if (picture.w() != width || picture.h() != height || picture.d() != 3)
    return "picture " + std::to_string(picture.w()) + "x" + std::to_string(picture.h()) + "x" +
           std::to_string(picture.d()) + ", expected " + std::to_string(width) + "x" +
           std::to_string(height) + "x3: " + picturePath;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(picture.data()[0]);
  for (int i = 0; i < width * height * 3; i++)
    if (rgb[i] != p[i]) {
      int pixel = i / 3;
      const unsigned char *a = rgb + 3 * pixel, *b = p + 3 * pixel;
      return "pixel (" + std::to_string(pixel % width) + ", " + std::to_string(pixel / width) +
             "): " + std::to_string(a[0]) + "," + std::to_string(a[1]) + "," +
             std::to_string(a[2]) + ", " + picturePath + " has " + std::to_string(b[0]) + "," +
             std::to_string(b[1]) + "," + std::to_string(b[2]);
    }
  return "";
}

inline std::string compare_pictures(const std::string &actualPath, const std::string &expectedPath) {
  Fl_PNG_Image actual(actualPath.c_str());
  if (actual.w() <= 0 || actual.d() != 3) return "not an RGB picture: " + actualPath;
  return compare_with_picture(reinterpret_cast<const unsigned char *>(actual.data()[0]), actual.w(),
                              actual.h(), expectedPath);
}

#endif
