// Text types shared by the portable code. Windows text is UTF-16; it is
// carried as char16_t so that the same code builds and is tested on Linux,
// where wchar_t is four bytes.
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

using Text16 = std::u16string;
using View16 = std::u16string_view;

inline constexpr bool is_separator(char16_t c) { return c == u'\\' || c == u'/'; }

inline constexpr bool is_ascii_letter(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

inline constexpr char16_t ascii_lower(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

inline constexpr char16_t ascii_upper(char16_t c) {
  return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - (u'a' - u'A')) : c;
}

inline constexpr bool is_high_surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline constexpr bool is_low_surrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace quorvel
