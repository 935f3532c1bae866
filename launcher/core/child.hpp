// The child request and its one action, run and wait: start the program as a
// child that shares the launcher's console, directory and standard streams,
// wait for it without a time limit, and give back its exit code.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "environment.hpp"
#include "handle.hpp"
#include "result.hpp"
#include "system_query.hpp"
#include "text.hpp"
#include "windows_numbers.hpp"

namespace quorvel {

// What CreateProcessW is given; the Windows edge adds the fixed null
// attributes and the null current directory, and sizes STARTUPINFOW.
struct CreateArgs {
  const char16_t* application_name;
  char16_t* command_line;  // writable, as CreateProcessW requires
  bool inherit_handles;
  std::uint32_t creation_flags;
  const char16_t* environment;
  std::uint32_t startup_flags;  // STARTUPINFOW.dwFlags
  Handle std_input;
  Handle std_output;
  Handle std_error;
};

// The process and thread handles that CreateProcessW gives.
struct CreatedProcess {
  Handle process;
  Handle thread;
};

// The system calls of one start. A failure carries GetLastError, read right
// after the failing call.
class ProcessApi {
 public:
  virtual Result<const char16_t*> get_environment_strings() = 0;
  virtual void free_environment_strings(const char16_t* block) = 0;
  virtual NameCompare name_compare() = 0;
  virtual QueryAnswer full_path_name(const char16_t* name, char16_t* buffer,
                                     std::uint32_t size) = 0;
  virtual void lock_child_start() = 0;
  virtual void unlock_child_start() = 0;
  virtual Handle get_std_handle(StdStream stream) = 0;
  // DuplicateHandle within this process: inheritable, same access.
  virtual Result<Handle> duplicate_inheritable(Handle handle) = 0;
  virtual Result<CreatedProcess> create_process(const CreateArgs& args) = 0;
  virtual void close_handle(Handle handle) = 0;
  // WaitForSingleObject with INFINITE; anything but WAIT_OBJECT_0 fails.
  virtual Result<void> wait_infinite(Handle process) = 0;
  virtual Result<std::uint32_t> exit_code(Handle process) = 0;

 protected:
  ~ProcessApi() = default;
};

// Owns one handle of a start and closes it through the ProcessApi, once; null
// and INVALID_HANDLE_VALUE own nothing. Owners close in the reverse order of
// their declaration, which is how a start orders its closing.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  OwnedHandle(ProcessApi& api, Handle handle) : api_(&api), handle_(handle) {}
  OwnedHandle(OwnedHandle&& other) noexcept
      : api_(other.api_), handle_(std::exchange(other.handle_, kNullHandle)) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) {
      close();
      api_ = other.api_;
      handle_ = std::exchange(other.handle_, kNullHandle);
    }
    return *this;
  }
  ~OwnedHandle() { close(); }

  Handle get() const { return handle_; }

 private:
  void close() {
    // CloseHandle's result is ignored: there is nothing left to do about it.
    if (handle_ != kNullHandle && handle_ != kInvalidHandle) api_->close_handle(handle_);
    handle_ = kNullHandle;
  }

  ProcessApi* api_ = nullptr;
  Handle handle_ = kNullHandle;
};

class ChildRequest {
 public:
  explicit ChildRequest(View16 program_path) : program_path_(program_path) {}

  void add_argument(View16 argument) { arguments_.emplace_back(argument); }
  void remove_variable(View16 name) { removed_.emplace_back(name); }

  const Text16& program_path() const { return program_path_; }
  const std::vector<Text16>& arguments() const { return arguments_; }
  const std::vector<Text16>& removed_variables() const { return removed_; }

 private:
  Text16 program_path_;
  std::vector<Text16> arguments_;
  std::vector<Text16> removed_;
};

// Returns only once the child has ended, with its whole 32-bit exit code; or
// the error of the start, the wait or the exit-code read. Every handle that it
// makes is closed before it returns.
Result<std::uint32_t> run_and_wait(const ChildRequest& request, ProcessApi& api);

}  // namespace quorvel
