// A scripted ProcessApi: answers as a test sets it up and logs every call in
// order, so that tests can assert the sequence of a start.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "child.hpp"
#include "environment.hpp"
#include "fakes/full_path_fake.hpp"

namespace quorvel::fakes {

// A text with NULs inside, from a literal, all of whose units it keeps.
template <std::size_t N>
Text16 block(const char16_t (&literal)[N]) {
  return Text16(literal, N - 1);
}

class ProcessFake final : public ProcessApi {
 public:
  // The launcher's environment block; null makes GetEnvironmentStringsW fail.
  Text16 environment = block(u"A=1\0\0");
  bool environment_fails = false;
  std::uint32_t environment_error = 0;

  // Standard handle values by stream, and the ones whose duplication fails.
  std::map<StdStream, Handle> std_handles = {
      {StdStream::input, 0x10}, {StdStream::output, 0x11}, {StdStream::error, 0x12}};
  std::map<Handle, std::uint32_t> duplicate_errors;

  std::uint32_t create_error = 0;  // non-zero makes CreateProcessW fail
  std::uint32_t wait_error = 0;    // non-zero makes the wait fail
  bool exit_code_fails = false;
  std::uint32_t exit_code_error = 0;
  std::uint32_t child_exit_code = 0;
  FullPathFake full_path;  // GetFullPathNameW; absolute paths are their own full form

  std::vector<std::string> calls;
  // What CreateProcessW was given, copied while the texts were alive.
  CreateArgs created_args{};
  Text16 application_name, command_line, environment_block;

  Result<const char16_t*> get_environment_strings() override {
    calls.push_back("GetEnvironmentStringsW");
    if (environment_fails) return Error::os(environment_error);
    return environment.c_str();
  }
  void free_environment_strings(const char16_t* block) override {
    calls.push_back(block == environment.c_str() ? "FreeEnvironmentStringsW" : "FreeEnvironmentStringsW(?)");
  }
  NameCompare name_compare() override { return ascii_fold_compare; }
  QueryAnswer full_path_name(const char16_t* name, char16_t* buffer, std::uint32_t size) override {
    calls.push_back("GetFullPathNameW");
    return full_path(name, buffer, size);
  }
  void lock_child_start() override { calls.push_back("lock"); }
  void unlock_child_start() override { calls.push_back("unlock"); }
  Handle get_std_handle(StdStream stream) override {
    calls.push_back("GetStdHandle(" + std::to_string(static_cast<int>(stream)) + ")");
    return std_handles[stream];
  }
  Result<Handle> duplicate_inheritable(Handle handle) override {
    calls.push_back("DuplicateHandle(" + hex(handle) + ")");
    if (auto it = duplicate_errors.find(handle); it != duplicate_errors.end()) {
      return Error::os(it->second);
    }
    return handle + 0x100;
  }
  Result<CreatedProcess> create_process(const CreateArgs& args) override {
    calls.push_back("CreateProcessW");
    created_args = args;
    application_name = args.application_name;
    command_line = args.command_line;
    const char16_t* end = args.environment;
    while (end[0] != 0 || end[1] != 0) ++end;
    environment_block.assign(args.environment, end + 2);
    if (create_error != 0) return Error::os(create_error);
    return CreatedProcess{.process = 0x500, .thread = 0x600};
  }
  void close_handle(Handle handle) override { calls.push_back("CloseHandle(" + hex(handle) + ")"); }
  Result<void> wait_infinite(Handle process) override {
    calls.push_back("WaitForSingleObject(" + hex(process) + ")");
    if (wait_error != 0) return Error::os(wait_error);
    return {};
  }
  Result<std::uint32_t> exit_code(Handle process) override {
    calls.push_back("GetExitCodeProcess(" + hex(process) + ")");
    if (exit_code_fails) return Error::os(exit_code_error);
    return child_exit_code;
  }

  static std::string hex(Handle handle) {
    char text[32];
    std::snprintf(text, sizeof text, "%#llx", static_cast<unsigned long long>(handle));
    return text;
  }
};

}  // namespace quorvel::fakes
