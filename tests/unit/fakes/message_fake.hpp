// A scripted MessageApi: it answers every lookup with one message, or fails
// every lookup with one error code, and records what it was asked.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "error_text.hpp"
#include "text.hpp"
#include "windows_numbers.hpp"

namespace quorvel {

class MessageFake : public MessageApi {
 public:
  static constexpr Handle kNtdll = 0x7FF800000000;

  struct Call {
    std::uint32_t flags;
    Handle module;
    std::uint32_t code;
    std::uint32_t size;
  };

  static MessageFake answering(View16 message) {
    MessageFake fake;
    fake.message = Text16(message);
    return fake;
  }
  static MessageFake failing(std::uint32_t last_error) {
    MessageFake fake;
    fake.failure = last_error;
    return fake;
  }
  MessageFake& with_ntdll() {
    ntdll = kNtdll;
    return *this;
  }

  Handle ntdll_module() override { return ntdll; }

  // Like FormatMessageW: the message and a NUL, or 0 and ERROR_INSUFFICIENT_BUFFER
  // when both do not fit.
  Result<std::uint32_t> format_message(std::uint32_t flags, Handle module, std::uint32_t code,
                                       char16_t* buffer, std::uint32_t size) override {
    calls.push_back({flags, module, code, size});
    if (failure) return Error::os(*failure);
    if (message.size() >= size) return Error::os(kErrorInsufficientBuffer);
    message.copy(buffer, message.size());
    buffer[message.size()] = u'\0';
    return static_cast<std::uint32_t>(message.size());
  }

  Text16 message;
  std::optional<std::uint32_t> failure;
  Handle ntdll = kNullHandle;
  std::vector<Call> calls;
};

}  // namespace quorvel
