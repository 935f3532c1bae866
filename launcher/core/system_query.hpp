// The UTF-16 system query: GetModuleFileNameW and GetFullPathNameW are asked
// the same way, into a 512-unit buffer first and a larger heap buffer when the
// answer does not fit.
#pragma once

#include <cstdint>
#include <memory>

#include "function_ref.hpp"
#include "result.hpp"
#include "text.hpp"
#include "windows_numbers.hpp"

namespace quorvel {

// What one call gave: the returned length and GetLastError read right after it.
struct QueryAnswer {
  std::uint32_t length;
  std::uint32_t last_error;
};

// Owns the units of one query's answer: 512 units inline, so that a short
// answer needs no heap, and a heap buffer once the system asks for more.
class QueryBuffer {
 public:
  static constexpr std::uint32_t kInlineUnits = 512;

  QueryBuffer() = default;
  QueryBuffer(const QueryBuffer&) = delete;
  QueryBuffer& operator=(const QueryBuffer&) = delete;

  char16_t* data() { return heap_ ? heap_.get() : inline_; }
  const char16_t* data() const { return heap_ ? heap_.get() : inline_; }
  std::uint32_t capacity() const { return capacity_; }

  // Replaces the buffer by one of the given size; the old contents are dropped.
  void reserve(std::uint32_t units) {
    heap_.reset();  // release first, so two large buffers never live at once
    heap_.reset(new char16_t[units]);
    capacity_ = units;
  }

 private:
  char16_t inline_[kInlineUnits];
  std::unique_ptr<char16_t[]> heap_;
  std::uint32_t capacity_ = kInlineUnits;
};

// The call clears the last error, makes the system call with the buffer and its
// size, and reports the returned length with GetLastError.
using Utf16Query = FunctionRef<QueryAnswer(char16_t* buffer, std::uint32_t size)>;

// The size offered after a full buffer: twice the last one, capped at the
// largest size that the size argument can carry.
constexpr std::uint32_t grown_query_size(std::uint32_t size) {
  return size > 0x7FFFFFFFu ? 0xFFFFFFFFu : size * 2;
}

// Runs the query until its answer fits. A 0 with no error code is the empty
// answer. An answer that fills the buffer means it was cut short, so the call
// is repeated with twice the size; a larger length is the size the system asks
// for. The answer is a view into the buffer.
inline Result<View16> run_utf16_query(QueryBuffer& buffer, Utf16Query query) {
  for (;;) {
    const QueryAnswer answer = query(buffer.data(), buffer.capacity());
    if (answer.length == 0) {
      if (answer.last_error != 0) return Error::os(answer.last_error);
      return View16();
    }
    if (answer.length < buffer.capacity()) return View16(buffer.data(), answer.length);
    if (answer.length > buffer.capacity()) {
      buffer.reserve(answer.length);
      continue;
    }
    // A full buffer: ERROR_INSUFFICIENT_BUFFER is what the system reports; with
    // any other code the buffer cannot hold the terminator either, so the
    // answer is taken as cut short all the same. At the largest size nothing
    // more can be offered, and a cut answer must not pass for the whole one.
    const std::uint32_t size = buffer.capacity();
    if (size == 0xFFFFFFFFu) return Error::os(kErrorInsufficientBuffer);
    buffer.reserve(grown_query_size(size));
  }
}

}  // namespace quorvel
