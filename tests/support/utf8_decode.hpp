// A strict UTF-8 decoder (RFC 3629): the tests' one way to read UTF-8, in the
// fakes of MultiByteToWideChar and in the end-to-end harness. It is written
// apart from the launcher's own UTF-8 checks, so that a test compares the
// writer against an independent reading of the bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel::test_support {

// Decodes the longest valid prefix of bytes, appending its UTF-16 units, and
// returns that prefix's length in bytes.
inline std::size_t decode_utf8(std::string_view bytes, std::u16string& units) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const int width = first < 0x80 ? 1 : (first & 0xE0) == 0xC0 ? 2 : (first & 0xF0) == 0xE0 ? 3
                    : (first & 0xF8) == 0xF0 ? 4 : 0;
    if (width == 0 || bytes.size() - i < static_cast<std::size_t>(width)) break;
    char32_t c = width == 1 ? first : first & (0x7F >> width);
    bool broken = false;
    for (int k = 1; k < width; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) broken = true;
      c = (c << 6) | (next & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (broken || c < least[width] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) break;
    if (c < 0x10000) {
      units.push_back(static_cast<char16_t>(c));
    } else {
      units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
    i += static_cast<std::size_t>(width);
  }
  return i;
}

}  // namespace quorvel::test_support
