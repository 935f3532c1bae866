// Shared by the end-to-end helper programs: reports and instruction files are
// ASCII lines "key value", and every text in them is written as hex UTF-16
// units (four digits each) so that any unit, an unpaired surrogate included,
// survives the trip to the host unchanged.
#pragma once

#include <windows.h>

#include <string>

namespace e2e {

inline std::string hex16(const wchar_t* text, size_t length) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 4);
  for (size_t i = 0; i < length; ++i) {
    const unsigned unit = static_cast<unsigned short>(text[i]);
    for (int shift = 12; shift >= 0; shift -= 4) out += digits[(unit >> shift) & 0xF];
  }
  return out;
}

inline std::string hex16(const std::wstring& text) { return hex16(text.data(), text.size()); }

// Gives false for anything that is not whole groups of four hex digits.
inline bool unhex16(const std::string& hex, std::wstring& out) {
  if (hex.size() % 4 != 0) return false;
  out.clear();
  for (size_t i = 0; i < hex.size(); i += 4) {
    unsigned unit = 0;
    for (size_t j = i; j < i + 4; ++j) {
      const char c = hex[j];
      unsigned v;
      if (c >= '0' && c <= '9') v = c - '0';
      else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
      else return false;
      unit = unit * 16 + v;
    }
    out += static_cast<wchar_t>(unit);
  }
  return true;
}

// Writes the whole text to a new file, replacing an older one.
inline bool write_file(const std::wstring& path, const std::string& text) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                  written == text.size();
  CloseHandle(file);
  return ok;
}

inline bool read_file(const std::wstring& path, std::string& text) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  text.clear();
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  CloseHandle(file);
  return true;
}

}  // namespace e2e
