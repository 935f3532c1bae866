// The files that pass between the end-to-end tests and their Windows helper
// programs (instructions to the driver, the stand-in's report, a system
// message) are ASCII lines "key value". Every text in them is written as hex
// UTF-16 units, four digits each, so that any unit, an unpaired surrogate
// included, survives the trip unchanged. The host holds such text as
// char16_t and the Windows programs as wchar_t, which is 16 bits with mingw:
// both are units here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel::test_support {

template <class Unit>
std::string hex16(const Unit* text, std::size_t length) {
  static_assert(sizeof(Unit) == 2, "a UTF-16 code unit");
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 4);
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned unit = static_cast<unsigned>(text[i]) & 0xFFFF;
    for (int shift = 12; shift >= 0; shift -= 4) out += digits[(unit >> shift) & 0xF];
  }
  return out;
}

template <class Unit>
std::string hex16(const std::basic_string<Unit>& text) {
  return hex16(text.data(), text.size());
}

// Gives false for anything that is not whole groups of four hex digits.
template <class Unit>
bool unhex16(std::string_view hex, std::basic_string<Unit>& out) {
  static_assert(sizeof(Unit) == 2, "a UTF-16 code unit");
  if (hex.size() % 4 != 0) return false;
  out.clear();
  for (std::size_t i = 0; i < hex.size(); i += 4) {
    unsigned unit = 0;
    for (std::size_t j = i; j < i + 4; ++j) {
      const char c = hex[j];
      unsigned v;
      if (c >= '0' && c <= '9') v = static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') v = static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v = static_cast<unsigned>(c - 'A' + 10);
      else return false;
      unit = unit * 16 + v;
    }
    out += static_cast<Unit>(unit);
  }
  return true;
}

// "key <hex>\n"
template <class Unit>
std::string text_line(std::string_view key, const std::basic_string<Unit>& text) {
  return std::string(key) + " " + hex16(text) + "\n";
}

// Calls take(key, value) for every line that is not empty: the key is what
// comes before the first space, the value all after it.
template <class Take>
void for_each_line(std::string_view text, Take take) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty()) continue;
    const std::size_t space = line.find(' ');
    take(line.substr(0, space),
         space == std::string_view::npos ? std::string_view() : line.substr(space + 1));
  }
}

}  // namespace quorvel::test_support
