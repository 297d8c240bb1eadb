// PNG files made byte by byte in tests, for headers and chunks no encoder would write.
#ifndef TARNBY_TESTS_PNG_CHUNK_H
#define TARNBY_TESTS_PNG_CHUNK_H

#include <zlib.h>

#include <cstdint>
#include <string>

const char PNG_SIGNATURE[] = "\x89PNG\r\n\x1a\n";

// `v` as PNG writes its numbers: four bytes, the most significant first.
inline std::string be32(uint32_t v) {
  return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 8), static_cast<char>(v)};
}

// A PNG chunk: its length field (`claimedLength`, when given, in place of the data's
// true length), type, data and the right CRC.
inline std::string png_chunk(const char *type, const std::string &data,
                             int64_t claimedLength = -1) {
  std::string body = type + data;
  uint32_t length =
      claimedLength < 0 ? static_cast<uint32_t>(data.size()) : static_cast<uint32_t>(claimedLength);
  return be32(length) + body +
         be32(crc32(0, reinterpret_cast<const Bytef *>(body.data()), body.size()));
}

// A whole PNG file of `width` x `height` 8-bit RGB pixels, all (77, 77, 77), with the
// chunks `extra` between its header and its image data.
inline std::string grey_png(int width, int height, const std::string &extra = "") {
  std::string ihdr = be32(width) + be32(height) + std::string{8, 2, 0, 0, 0};
  std::string rows;
  for (int y = 0; y < height; y++)
    rows += '\0' + std::string(static_cast<size_t>(width) * 3, static_cast<char>(77));
  uLongf packedSize = compressBound(rows.size());
  std::string packed(packedSize, '\0');
  compress(reinterpret_cast<Bytef *>(&packed[0]), &packedSize,
           reinterpret_cast<const Bytef *>(rows.data()), rows.size());
  packed.resize(packedSize);
  return PNG_SIGNATURE + png_chunk("IHDR", ihdr) + extra + png_chunk("IDAT", packed) +
         png_chunk("IEND", "");
}

#endif
