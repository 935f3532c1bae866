// The standard-error writer over a scripted fake whose writes take a random
// part of what they are offered. On a console outside code page 65001 every
// character of the valid UTF-8 prefix of the line is shown exactly once, in
// order, and nothing else; on a file, a pipe or a UTF-8 console every byte is.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.hpp"
#include "stderr_writer.hpp"
#include "utf8_decode.hpp"
#include "windows_numbers.hpp"

namespace {

using namespace quorvel;
using fuzz::require;

constexpr Handle kStderr = 0x24;
constexpr std::uint32_t kErrorNoUnicodeTranslation = 1113;

using test_support::decode_utf8;

class ScriptedConsole final : public ConsoleApi {
 public:
  ScriptedConsole(bool is_console, std::uint32_t code_page, std::uint64_t seed)
      : is_console_(is_console), code_page_(code_page), state_(seed | 1) {}

  std::u16string shown_units;  // what WriteConsoleW took
  std::string shown_bytes;     // what NtWriteFile took

  std::uint64_t current_thread_id() override { return 7; }
  void lock_writer() override { ++locks_; }
  void unlock_writer() override { --locks_; }
  Result<Handle> std_error_handle() override { return kStderr; }
  bool console_mode(Handle handle) override {
    require(handle == kStderr, "the mode is asked of standard error");
    return is_console_;
  }
  std::uint32_t console_output_cp() override { return code_page_; }

  Result<std::uint32_t> multi_byte_to_wide(const char* bytes, int length, char16_t* buffer,
                                           int capacity) override {
    std::u16string units;
    const auto whole = static_cast<std::size_t>(length);
    if (length <= 0 || decode_utf8(std::string_view(bytes, whole), units) != whole) {
      return Error::os(kErrorNoUnicodeTranslation);
    }
    require(units.size() <= static_cast<std::size_t>(capacity), "the UTF-16 buffer is large enough");
    units.copy(buffer, units.size());
    return static_cast<std::uint32_t>(units.size());
  }

  Result<std::uint32_t> write_console(Handle handle, const char16_t* units,
                                      std::uint32_t count) override {
    require(locks_ == 1, "writes happen under the writer's lock");
    require(handle == kStderr && count > 0, "a console write offers units to standard error");
    const std::uint32_t taken = some_of(count);
    shown_units.append(units, taken);
    return taken;
  }

  std::int32_t nt_write_file(Handle handle, IoStatusBlock& block, const void* bytes,
                             std::uint32_t length) override {
    require(locks_ == 1, "writes happen under the writer's lock");
    require(handle == kStderr && length > 0, "a handle write offers bytes to standard error");
    const std::uint32_t taken = some_of(length);
    shown_bytes.append(static_cast<const char*>(bytes), taken);
    // Now and then the write completes later, in the status block.
    block.status = 0;
    block.information = taken;
    return (next() & 3) == 0 ? kStatusPending : 0;
  }
  void wait_for(Handle handle) override { require(handle == kStderr, "the wait is on the handle"); }
  std::uint32_t status_to_dos_error(std::int32_t) override { return 31; }

 private:
  std::uint64_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  // Mostly everything, often a little: a random count from 1 to offered.
  std::uint32_t some_of(std::uint32_t offered) {
    if ((next() & 1) == 0) return offered;
    return 1 + static_cast<std::uint32_t>(next() % offered);
  }

  bool is_console_;
  std::uint32_t code_page_;
  std::uint64_t state_;
  int locks_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const int target = input.ConsumeIntegralInRange<int>(0, 3);
  const std::uint64_t seed = input.ConsumeIntegral<std::uint64_t>();
  std::vector<std::string> parts;
  while (input.remaining_bytes() > 0 && parts.size() < 8) {
    parts.push_back(input.ConsumeRandomLengthString(6000));
  }

  // 0 and 1: a console in code pages 437 and 0; 2: a UTF-8 console; 3: a file.
  const bool console_path = target < 2;
  ScriptedConsole console(target < 3, target == 0 ? 437 : target == 1 ? 0 : 65001, seed);
  StderrWriter writer;
  std::vector<std::string_view> views(parts.begin(), parts.end());
  writer.print_line(console, views);

  std::string line;
  for (const std::string& part : parts) line += part;
  if (console_path) {
    std::u16string expected;
    decode_utf8(line, expected);
    require(console.shown_bytes.empty(), "a console outside UTF-8 gets no bytes");
    require(console.shown_units == expected,
            "every character of the valid prefix is shown once, in order");
  } else {
    require(console.shown_units.empty(), "bytes are not converted");
    require(console.shown_bytes == line, "every byte is written once, in order");
  }
  return 0;
}
