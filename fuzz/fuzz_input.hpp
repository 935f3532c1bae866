// What the fuzz targets share: reading the fuzzer's bytes as UTF-16 text, and
// stopping the run with a readable reason when a property does not hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "text.hpp"

namespace quorvel::fuzz {

// A byte below 0x80 is that ASCII unit, so that seed files are readable text;
// a byte from 0x80 up is followed by two bytes that give any unit, big end
// first. A unit cut short by the end of the input is dropped.
inline Text16 decode_units(const std::uint8_t* data, std::size_t size) {
  Text16 text;
  text.reserve(size);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] < 0x80) {
      text.push_back(static_cast<char16_t>(data[i]));
    } else if (size - i > 2) {
      text.push_back(static_cast<char16_t>((data[i + 1] << 8) | data[i + 2]));
      i += 2;
    } else {
      break;
    }
  }
  return text;
}

inline void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", property);
  std::abort();
}

}  // namespace quorvel::fuzz
