// UTF-8 and UTF-16 rules used by the error text and the standard-error writer.
#pragma once

#include <cstddef>
#include <string_view>

#include "text.hpp"

namespace quorvel {

// True when a high surrogate is not directly followed by a low one, or a low
// surrogate is not directly preceded by a high one.
bool has_unpaired_surrogate(View16 text);

// Encodes well-formed UTF-16 as UTF-8 into out, which must hold at least
// 3 * text.size() bytes; returns the number of bytes written.
std::size_t utf16_to_utf8(View16 text, char* out);

// Width of a UTF-8 sequence by its first byte; 0 for a byte that cannot start one.
constexpr int utf8_width(unsigned char first) {
  if (first < 0x80) return 1;
  if (first < 0xC2) return 0;
  if (first < 0xE0) return 2;
  if (first < 0xF0) return 3;
  if (first < 0xF5) return 4;
  return 0;
}

constexpr bool is_utf8_continuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

// Length of the longest prefix of bytes that is valid UTF-8 by RFC 3629: no
// overlong forms, no surrogate code points, nothing above U+10FFFF.
std::size_t valid_utf8_prefix(std::string_view bytes);

}  // namespace quorvel
