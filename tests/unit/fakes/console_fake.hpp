// A scripted standard-error handle for the writer: a console with a code page,
// or a file or pipe, or no handle at all. It records every call in order, with
// the counts offered, and keeps what was shown.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "stderr_writer.hpp"
#include "utf8_decode.hpp"
#include "windows_numbers.hpp"

namespace quorvel::fakes {

class ConsoleFake final : public ConsoleApi {
 public:
  static constexpr Handle kStdError = 0x2C;
  static constexpr std::uint32_t kAll = 0xFFFFFFFFu;

  enum class Target { console, file, null_handle, invalid_handle };

  // One answer of WriteConsoleW.
  struct ConsoleReply {
    std::uint32_t error = 0;     // non-zero: the call fails with this last error
    std::uint32_t limit = kAll;  // the most units taken
  };
  // One answer of NtWriteFile.
  struct HandleReply {
    std::int32_t status = 0;      // the final status
    std::uint32_t accept = kAll;  // the information count; at most the bytes offered are kept
    bool pending = false;         // answer STATUS_PENDING; the wait on the handle completes it
  };

  // --- The script. Calls beyond a script's end take the defaults. ---
  Target target = Target::console;
  std::uint32_t code_page = 437;
  std::uint32_t invalid_handle_error = 6;  // GetLastError after INVALID_HANDLE_VALUE
  std::uint32_t units_per_call = kAll;     // WriteConsoleW's default limit
  std::deque<ConsoleReply> console_replies;
  std::deque<HandleReply> handle_replies;
  std::uint32_t decode_error = 0;  // non-zero: MultiByteToWideChar fails with it
  std::map<std::int32_t, std::uint32_t> dos_errors;  // RtlNtStatusToDosError; others give 317
  std::uint64_t thread_id = 1;
  std::function<void()> on_first_write;  // runs once, as the first write call starts

  // --- What happened. ---
  std::vector<std::string> calls;  // e.g. "GetStdHandle", "WriteConsoleW 5", "lock"
  std::u16string screen;           // units shown by WriteConsoleW
  std::string bytes;               // bytes taken by NtWriteFile, in order
  bool locked = false;

  std::size_t count(const std::string& call) const {
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call));
  }
  // The calls whose record starts with prefix, e.g. every "WriteConsoleW ...".
  std::vector<std::string> only(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& c : calls) {
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    }
    return out;
  }

  std::uint64_t current_thread_id() override { return thread_id; }

  void lock_writer() override {
    if (locked) ADD_FAILURE() << "the writer's basic lock taken twice: this would deadlock";
    locked = true;
    calls.push_back("lock");
  }
  void unlock_writer() override {
    if (!locked) ADD_FAILURE() << "the writer's basic lock released while free";
    locked = false;
    calls.push_back("unlock");
  }

  Result<Handle> std_error_handle() override {
    calls.push_back("GetStdHandle");
    switch (target) {
      case Target::null_handle: return kNullHandle;
      case Target::invalid_handle: return Error::os(invalid_handle_error);  // INVALID_HANDLE_VALUE
      default: return kStdError;
    }
  }

  bool console_mode(Handle handle) override {
    calls.push_back("GetConsoleMode");
    expect_handle(handle);
    return target == Target::console;
  }

  std::uint32_t console_output_cp() override {
    calls.push_back("GetConsoleOutputCP");
    return code_page;
  }

  Result<std::uint32_t> multi_byte_to_wide(const char* in, int length, char16_t* buffer,
                                           int capacity) override {
    calls.push_back("MultiByteToWideChar " + std::to_string(length) + " into " +
                    std::to_string(capacity));
    if (decode_error != 0) return Error::os(decode_error);
    std::u16string units;
    if (length <= 0 || !decode_strict(std::string(in, static_cast<std::size_t>(length)), units)) {
      return Error::os(1113);  // ERROR_NO_UNICODE_TRANSLATION
    }
    if (units.size() > static_cast<std::size_t>(capacity)) return Error::os(kErrorInsufficientBuffer);
    std::copy(units.begin(), units.end(), buffer);
    return static_cast<std::uint32_t>(units.size());
  }

  Result<std::uint32_t> write_console(Handle handle, const char16_t* units,
                                      std::uint32_t n) override {
    calls.push_back("WriteConsoleW " + std::to_string(n));
    expect_handle(handle);
    run_first_write_hook();
    ConsoleReply reply{0, units_per_call};
    if (!console_replies.empty()) {
      reply = console_replies.front();
      console_replies.pop_front();
    }
    if (reply.error != 0) return Error::os(reply.error);
    const std::uint32_t taken = std::min(n, reply.limit);
    screen.append(units, taken);
    return taken;
  }

  std::int32_t nt_write_file(Handle handle, IoStatusBlock& block, const void* data,
                             std::uint32_t length) override {
    calls.push_back("NtWriteFile " + std::to_string(length));
    expect_handle(handle);
    if (block.status != kStatusPending || block.information != 0) {
      ADD_FAILURE() << "the status block is not preset to STATUS_PENDING with no information";
    }
    run_first_write_hook();
    HandleReply reply;
    if (!handle_replies.empty()) {
      reply = handle_replies.front();
      handle_replies.pop_front();
    }
    const auto* in = static_cast<const char*>(data);
    auto complete = [this, &block, reply, in, length] {
      block.status = reply.status;
      block.information = reply.status < 0 ? 0 : reply.accept == kAll ? length : reply.accept;
      bytes.append(in, std::min<std::uintptr_t>(block.information, length));
    };
    if (reply.pending) {
      completion_ = complete;
      return kStatusPending;
    }
    complete();
    return reply.status;
  }

  void wait_for(Handle handle) override {
    calls.push_back("WaitForSingleObject");
    expect_handle(handle);
    if (completion_) std::exchange(completion_, nullptr)();
  }

  std::uint32_t status_to_dos_error(std::int32_t status) override {
    calls.push_back("RtlNtStatusToDosError");
    const auto found = dos_errors.find(status);
    return found == dos_errors.end() ? 317 : found->second;
  }

  // Strict UTF-8 to UTF-16, as MultiByteToWideChar with MB_ERR_INVALID_CHARS.
  static bool decode_strict(const std::string& in, std::u16string& out) {
    return test_support::decode_utf8(in, out) == in.size();
  }

 private:
  static void expect_handle(Handle handle) {
    EXPECT_EQ(handle, kStdError) << "a handle other than the one GetStdHandle gave";
  }
  void run_first_write_hook() {
    if (on_first_write) std::exchange(on_first_write, nullptr)();
  }

  std::function<void()> completion_;
};

}  // namespace quorvel::fakes
