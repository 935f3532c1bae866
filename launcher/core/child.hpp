// The child request and its one action, run and wait: start the program as a
// child that shares the launcher's console, directory and standard streams,
// wait for it without a time limit, and give back its exit code.
#pragma once

#include <cstdint>
#include <vector>

#include "environment.hpp"
#include "result.hpp"
#include "system_query.hpp"
#include "text.hpp"

namespace quorvel {

enum class StdStream : std::int32_t { input = -10, output = -11, error = -12 };

inline constexpr std::uint32_t kStartfUseStdHandles = 0x100;
inline constexpr std::uint32_t kCreateUnicodeEnvironment = 0x400;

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

// The system calls of one start.
class ProcessApi {
 public:
  struct Duplicate {
    bool ok;
    Handle handle;
    std::uint32_t last_error;
  };
  struct Created {
    bool ok;
    Handle process;
    Handle thread;
    std::uint32_t last_error;
  };
  struct Waited {
    std::uint32_t result;  // WAIT_OBJECT_0 is 0
    std::uint32_t last_error;
  };
  struct ExitCode {
    bool ok;
    std::uint32_t code;
    std::uint32_t last_error;
  };

  virtual const char16_t* get_environment_strings() = 0;  // null on failure
  virtual std::uint32_t last_error() = 0;                 // GetLastError
  virtual void free_environment_strings(const char16_t* block) = 0;
  virtual NameCompare name_compare() = 0;
  virtual QueryAnswer full_path_name(const char16_t* name, char16_t* buffer,
                                     std::uint32_t size) = 0;
  virtual void lock_child_start() = 0;
  virtual void unlock_child_start() = 0;
  virtual Handle get_std_handle(StdStream stream) = 0;
  // DuplicateHandle within this process: inheritable, same access.
  virtual Duplicate duplicate_inheritable(Handle handle) = 0;
  virtual Created create_process(const CreateArgs& args) = 0;
  virtual void close_handle(Handle handle) = 0;
  virtual Waited wait_infinite(Handle process) = 0;
  virtual ExitCode exit_code(Handle process) = 0;

 protected:
  ~ProcessApi() = default;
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
