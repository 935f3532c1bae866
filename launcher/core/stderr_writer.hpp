// The launcher's failure lines on standard error: written part by part with no
// buffer, as UTF-16 on a console that is not in code page 65001 and as the
// UTF-8 bytes themselves on anything else.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "handle.hpp"
#include "result.hpp"

namespace quorvel {

// Layout-compatible with IO_STATUS_BLOCK, which NtWriteFile completes in place.
struct IoStatusBlock {
  union {
    std::int32_t status;
    void* pointer;
  };
  std::uintptr_t information;
};

// The system calls of the writer. A failure carries GetLastError, read right
// after the failing call.
class ConsoleApi {
 public:
  virtual std::uint64_t current_thread_id() = 0;
  // The basic, non-re-entrant lock under the writer's re-entrant one.
  virtual void lock_writer() = 0;
  virtual void unlock_writer() = 0;

  // GetStdHandle(STD_ERROR_HANDLE): the handle, null included; an error for
  // INVALID_HANDLE_VALUE.
  virtual Result<Handle> std_error_handle() = 0;
  virtual bool console_mode(Handle handle) = 0;    // GetConsoleMode succeeded
  virtual std::uint32_t console_output_cp() = 0;  // GetConsoleOutputCP
  // MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, ...): the units written.
  virtual Result<std::uint32_t> multi_byte_to_wide(const char* bytes, int length,
                                                   char16_t* buffer, int capacity) = 0;
  // WriteConsoleW: the units that the console took.
  virtual Result<std::uint32_t> write_console(Handle handle, const char16_t* units,
                                              std::uint32_t count) = 0;
  // NtWriteFile with no event, APC, byte offset or key; returns the status.
  virtual std::int32_t nt_write_file(Handle handle, IoStatusBlock& block, const void* bytes,
                                     std::uint32_t length) = 0;
  virtual void wait_for(Handle handle) = 0;  // WaitForSingleObject(handle, INFINITE)
  virtual std::uint32_t status_to_dos_error(std::int32_t status) = 0;  // RtlNtStatusToDosError

 protected:
  ~ConsoleApi() = default;
};

inline constexpr const char* kInvalidUtf8OnConsole =
    "Windows stdio in console mode does not support writing non-UTF-8 byte sequences";
inline constexpr const char* kWriteZero = "failed to write whole buffer";

// One per process; every field starts at zero, so a global one needs no
// constructor to run.
class StderrWriter {
 public:
  constexpr StderrWriter() = default;
  StderrWriter(const StderrWriter&) = delete;
  StderrWriter& operator=(const StderrWriter&) = delete;

  // Writes the parts in order, each by itself, under the writer's lock; stops
  // at the first part that cannot be written.
  void print_line(ConsoleApi& api, std::span<const std::string_view> parts);
  void print_line(ConsoleApi& api, std::initializer_list<std::string_view> parts) {
    print_line(api, std::span<const std::string_view>(parts.begin(), parts.size()));
  }

  // Every byte of text, step after step; an error of code 6 counts as written.
  Result<void> write_text(ConsoleApi& api, std::string_view text);

 private:
  // One attempt on the standard-error handle: the count of leading bytes accepted.
  Result<std::size_t> write_step(ConsoleApi& api, std::string_view text);
  Result<std::size_t> console_step(ConsoleApi& api, Handle console, std::string_view text);

  void lock(ConsoleApi& api);
  void unlock(ConsoleApi& api);

  std::atomic<std::uint64_t> holder_{0};
  std::uint32_t hold_count_ = 0;
  unsigned char pending_[4] = {};
  std::uint8_t pending_count_ = 0;
};

}  // namespace quorvel
