// A GetFullPathNameW that answers from a table and records every call, so a
// test can assert which names were asked and which buffer sizes were offered.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "system_query.hpp"
#include "text.hpp"

namespace quorvel::fakes {

class FullPathFake {
 public:
  struct Call {
    Text16 name;
    std::uint32_t size;
  };

  // A name with no entry is already its own full form.
  void set_full_form(Text16 name, Text16 full) { forms_[std::move(name)] = std::move(full); }
  // Every call fails with this code (0: none fails).
  void fail_with(std::uint32_t code) { failure_ = code; }

  const std::vector<Call>& calls() const { return calls_; }

  // GetFullPathNameW's contract: with room for the text and its NUL, copies
  // both and returns the text's length; otherwise returns the size needed,
  // NUL included, and leaves the buffer alone.
  QueryAnswer operator()(const char16_t* name, char16_t* buffer, std::uint32_t size) {
    calls_.push_back({Text16(name), size});
    if (failure_ != 0) return {0, failure_};
    const auto found = forms_.find(calls_.back().name);
    const Text16& full = found == forms_.end() ? calls_.back().name : found->second;
    const auto length = static_cast<std::uint32_t>(full.size());
    if (size < length + 1) return {length + 1, 0};
    full.copy(buffer, length);
    buffer[length] = 0;
    return {length, 0};
  }

 private:
  std::map<Text16, Text16> forms_;
  std::uint32_t failure_ = 0;
  std::vector<Call> calls_;
};

}  // namespace quorvel::fakes
