#include "error_text.hpp"

#include <string>

#include "utf.hpp"
#include "windows_numbers.hpp"

namespace quorvel {
namespace {

// Line width 0 (no FORMAT_MESSAGE_MAX_WIDTH_MASK bits), so that a message
// keeps its own line breaks.
constexpr std::uint32_t kFromSystem = kFormatMessageFromSystem | kFormatMessageIgnoreInserts;

// The Unicode White_Space property. All of it lies in the Basic Multilingual
// Plane, so it can be tested unit by unit.
constexpr bool is_white_space(char16_t c) {
  return (c >= 0x0009 && c <= 0x000D) || c == 0x0020 || c == 0x0085 || c == 0x00A0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::size_t format_decimal(std::int32_t value, char* out) {
  // The magnitude is taken unsigned, so that -2147483648 does not overflow.
  std::uint32_t magnitude = static_cast<std::uint32_t>(value);
  std::size_t n = 0;
  if (value < 0) {
    out[n++] = '-';
    magnitude = 0u - magnitude;
  }
  char reversed[10];
  std::size_t count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (count > 0) out[n++] = reversed[--count];
  return n;
}

SystemMessage::SystemMessage(std::int32_t code, MessageApi& api) {
  auto append = [this](std::string_view part) {
    std::char_traits<char>::copy(bytes_ + size_, part.data(), part.size());
    size_ += part.size();
  };
  auto append_decimal = [&](std::uint32_t bits) {
    char digits[11];
    append(std::string_view(digits, format_decimal(static_cast<std::int32_t>(bits), digits)));
  };

  auto lookup_code = static_cast<std::uint32_t>(code);
  Handle module = kNullHandle;
  std::uint32_t flags = kFromSystem;
  if ((lookup_code & kFacilityNtBit) != 0) {
    // Without ntdll the code goes to the system table as it is, bit 28 included.
    if (const Handle ntdll = api.ntdll_module(); ntdll != kNullHandle) {
      module = ntdll;
      lookup_code &= ~kFacilityNtBit;
      flags |= kFormatMessageFromHmodule;
    }
  }

  char16_t units[kMessageBufferUnits];
  const Result<std::uint32_t> answer =
      api.format_message(flags, module, lookup_code, units, kMessageBufferUnits);
  if (!answer) {
    append("OS Error ");
    append_decimal(lookup_code);
    append(" (FormatMessageW() returned error ");
    append_decimal(static_cast<std::uint32_t>(answer.error().code()));
    append(")");
    return;
  }
  // The system never reports more than it was given room for; the bound keeps
  // a misbehaving answer inside the buffer all the same.
  View16 message(units, answer.value() < kMessageBufferUnits ? answer.value() : kMessageBufferUnits);
  if (has_unpaired_surrogate(message)) {
    append("OS Error ");
    append_decimal(lookup_code);
    append(" (FormatMessageW() returned invalid UTF-16)");
    return;
  }
  while (!message.empty() && is_white_space(message.back())) message.remove_suffix(1);
  size_ = utf16_to_utf8(message, bytes_);
}

ErrorText::ErrorText(const Error& error, MessageApi& api) {
  if (!error.is_os()) {
    parts_[count_++] = error.text();
    return;
  }
  message_.emplace(error.code(), api);
  const std::size_t length = format_decimal(error.code(), digits_);
  // The writer gets the sign and the digits as parts of their own.
  const std::size_t sign = error.code() < 0 ? 1 : 0;
  parts_[count_++] = message_->text();
  parts_[count_++] = " (os error ";
  if (sign != 0) parts_[count_++] = std::string_view(digits_, sign);
  parts_[count_++] = std::string_view(digits_ + sign, length - sign);
  parts_[count_++] = ")";
}

}  // namespace quorvel
