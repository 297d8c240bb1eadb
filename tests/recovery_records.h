// Recovery file records made by hand, for the tests that feed the reader files no
// writer makes: a record of any kind with its checksum right, and the little-endian
// numbers of a payload.
#ifndef TARNBY_TESTS_RECOVERY_RECORDS_H
#define TARNBY_TESTS_RECOVERY_RECORDS_H

#include <cstdint>
#include <initializer_list>
#include <string>

// `values` as 32-bit little-endian numbers.
inline std::string le32(std::initializer_list<int64_t> values) {
  std::string s;
  for (int64_t v : values)
    for (int i = 0; i < 4; i++) s += static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
  return s;
}

// A record of `kind` with `payload`, its checksum right.
inline std::string recovery_record(uint32_t kind, const std::string &payload) {
  std::string r = le32({kind, static_cast<int64_t>(payload.size())}) + payload;
  uint32_t h = 2166136261u;
  for (unsigned char c : r) h = (h ^ c) * 16777619u;
  return r + le32({h});
}

#endif
