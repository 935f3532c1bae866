// The text behind a failure line's prefix: the system's message for an error
// code and the code itself, or a fixed text. Built in fixed buffers, so that
// it can be formed when memory has run out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "handle.hpp"
#include "result.hpp"

namespace quorvel {

// The message lookup's system calls.
class MessageApi {
 public:
  // GetModuleHandleW(L"NTDLL.DLL"): a module already in the process, or null.
  virtual Handle ntdll_module() = 0;
  // FormatMessageW with no insert arguments and language 0: the units written,
  // or for a 0 an error with GetLastError read right after the call.
  virtual Result<std::uint32_t> format_message(std::uint32_t flags, Handle module,
                                               std::uint32_t code, char16_t* buffer,
                                               std::uint32_t size) = 0;

 protected:
  ~MessageApi() = default;
};

inline constexpr std::uint32_t kMessageBufferUnits = 2048;
// The most bytes that a system message takes: every unit of the buffer as
// UTF-8 (a surrogate pair's four bytes are two units' worth).
inline constexpr std::size_t kMaxMessageBytes = 3 * kMessageBufferUnits;
// The most bytes that the error text of an operating-system error takes: the
// message, " (os error ", a sign and ten digits, ")".
inline constexpr std::size_t kMaxErrorTextBytes = kMaxMessageBytes + 11 + 11 + 1;

// Writes value in signed decimal into out (at least 11 bytes); returns the length.
std::size_t format_decimal(std::int32_t value, char* out);

// The system message for a code, as UTF-8 with trailing white space removed,
// or a fallback text when the system has none.
class SystemMessage {
 public:
  SystemMessage(std::int32_t code, MessageApi& api);
  SystemMessage(const SystemMessage&) = delete;
  SystemMessage& operator=(const SystemMessage&) = delete;

  std::string_view text() const { return std::string_view(bytes_, size_); }

 private:
  char bytes_[kMaxMessageBytes];
  std::size_t size_ = 0;
};

// The error text of an error, held as the consecutive parts in which it is
// written: message, " (os error ", sign, digits, ")"; or the fixed text alone.
class ErrorText {
 public:
  ErrorText(const Error& error, MessageApi& api);
  ErrorText(const ErrorText&) = delete;
  ErrorText& operator=(const ErrorText&) = delete;

  std::span<const std::string_view> parts() const { return {parts_, count_}; }

 private:
  std::optional<SystemMessage> message_;
  char digits_[11];
  std::string_view parts_[5];
  std::size_t count_ = 0;
};

}  // namespace quorvel
