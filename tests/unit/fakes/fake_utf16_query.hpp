// A UTF-16 system query that answers as GetModuleFileNameW or GetFullPathNameW
// do, to the letter, and records every call.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "system_query.hpp"
#include "text.hpp"

namespace quorvel::fakes {

class FakeUtf16Query {
 public:
  enum class Contract {
    // Too small a buffer: size - 1 units and a NUL, the size returned, 122.
    module_file_name,
    // Too small a buffer: nothing written, the size needed (with the NUL) returned.
    full_path_name,
  };

  struct Call {
    char16_t* buffer;
    std::uint32_t size;
  };

  FakeUtf16Query(Contract contract, Text16 answer, std::uint32_t failure = 0)
      : contract_(contract), answer_(std::move(answer)), failure_(failure) {}

  QueryAnswer operator()(char16_t* buffer, std::uint32_t size) {
    calls_.push_back({buffer, size});
    if (failure_ != 0) return {0, failure_};
    const auto length = static_cast<std::uint32_t>(answer_.size());
    if (length < size) {
      std::copy(answer_.begin(), answer_.end(), buffer);
      buffer[length] = u'\0';
      return {length, 0};
    }
    if (contract_ == Contract::full_path_name) return {length + 1, 0};
    std::copy(answer_.begin(), answer_.begin() + (size - 1), buffer);
    buffer[size - 1] = u'\0';
    return {size, kErrorInsufficientBuffer};
  }

  const std::vector<Call>& calls() const { return calls_; }

  std::vector<std::uint32_t> sizes() const {
    std::vector<std::uint32_t> sizes;
    for (const Call& call : calls_) sizes.push_back(call.size);
    return sizes;
  }

 private:
  Contract contract_;
  Text16 answer_;
  std::uint32_t failure_;
  std::vector<Call> calls_;
};

}  // namespace quorvel::fakes
