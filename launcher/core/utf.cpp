/*
 * Converts UTF-16 to UTF-8 and checks both encodings, with no allocation and no stored state. The
 * encoder neither checks its input nor knows the size of its output, so the caller tests for
 * unpaired surrogates and provides the room first.
 */
#include "utf.hpp"

namespace quorvel {

bool has_unpaired_surrogate(View16 text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_high_surrogate(text[i])) {
      // The end test comes first, so a high surrogate in the last place is reported without
      // reading past the view.
      if (i + 1 == text.size() || !is_low_surrogate(text[i + 1])) return true;
      ++i;
    } else if (is_low_surrogate(text[i])) {
      return true;
    }
  }
  return false;
}

std::size_t utf16_to_utf8(View16 text, char* out) {
  std::size_t n = 0;
  auto put = [&](unsigned value) { out[n++] = static_cast<char>(value); };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (is_high_surrogate(text[i]) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (c < 0x80) {
      put(c);
    } else if (c < 0x800) {
      put(0xC0 | (c >> 6));
      put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // A lone surrogate would also land here. One unit gives at most three bytes and a pair gives
      // four, which keeps the output within three bytes per unit.
      put(0xE0 | (c >> 12));
      put(0x80 | ((c >> 6) & 0x3F));
      put(0x80 | (c & 0x3F));
    } else {
      put(0xF0 | (c >> 18));
      put(0x80 | ((c >> 12) & 0x3F));
      put(0x80 | ((c >> 6) & 0x3F));
      put(0x80 | (c & 0x3F));
    }
  }
  return n;
}

std::size_t valid_utf8_prefix(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const int width = utf8_width(first);
    // A sequence cut off by the end stops the scan before its missing bytes are read: 61 E2 82
    // gives 1.
    if (width == 0 || bytes.size() - i < static_cast<std::size_t>(width)) break;
    // The second byte carries the range limits that rule out overlong forms,
    // surrogates and code points above U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (first == 0xE0) low = 0xA0;
    if (first == 0xED) high = 0x9F;
    if (first == 0xF0) low = 0x90;
    if (first == 0xF4) high = 0x8F;
    bool valid = true;
    for (int k = 1; k < width && valid; ++k) {
      const auto b = static_cast<unsigned char>(bytes[i + k]);
      valid = k == 1 ? (b >= low && b <= high) : is_utf8_continuation(b);
    }
    if (!valid) break;
    i += width;
  }
  return i;
}

}  // namespace quorvel
