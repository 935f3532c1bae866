#include "child.hpp"

#include <utility>

#include "command_line.hpp"

namespace quorvel {

namespace {

// GetEnvironmentStringsW fails only when the block cannot be copied.
constexpr std::uint32_t kErrorNotEnoughMemory = 8;

// Held from reading the standard handles until their duplicates are closed, so
// that two starts never hand each other's duplicates to a child.
class ChildStartLock {
 public:
  explicit ChildStartLock(ProcessApi& api) : api_(api) { api_.lock_child_start(); }
  ~ChildStartLock() { api_.unlock_child_start(); }
  ChildStartLock(const ChildStartLock&) = delete;
  ChildStartLock& operator=(const ChildStartLock&) = delete;

 private:
  ProcessApi& api_;
};

struct ChildHandles {
  Handle process;
  Handle thread;
};

// Forms the texts and creates the child; the texts and the duplicates of the
// standard handles are gone when it returns, whatever the outcome.
Result<ChildHandles> start_child(const ChildRequest& request, ProcessApi& api) {
  const char16_t* strings = api.get_environment_strings();
  if (strings == nullptr) {
    const std::uint32_t code = api.last_error();
    return Error::os(code != 0 ? code : kErrorNotEnoughMemory);
  }
  EnvironmentMap environment = capture_environment(strings, request.removed_variables(), api.name_compare());
  api.free_environment_strings(strings);

  auto full_path = [&api](const char16_t* name, char16_t* buffer, std::uint32_t size) {
    return api.full_path_name(name, buffer, size);
  };
  Result<Text16> application_name = form_application_name(request.program_path(), full_path);
  if (!application_name) return application_name.error();
  if (Result<void> checked = check_batch_script(application_name.value(), full_path); !checked) {
    return checked.error();
  }
  Result<Text16> command_line = form_command_line(request.program_path(), request.arguments());
  if (!command_line) return command_line.error();
  const Text16 block = build_environment_block(std::move(environment));

  ChildStartLock lock(api);
  constexpr StdStream kStreams[3] = {StdStream::input, StdStream::output, StdStream::error};
  Handle duplicates[3] = {kNullHandle, kNullHandle, kNullHandle};
  // Closes the duplicates made so far, the latest first.
  auto close_duplicates = [&](int made) {
    for (int i = made - 1; i >= 0; --i) {
      if (duplicates[i] != kNullHandle) api.close_handle(duplicates[i]);
    }
  };
  for (int i = 0; i < 3; ++i) {
    const Handle handle = api.get_std_handle(kStreams[i]);
    // A stream that the launcher lacks is no failure; the child lacks it too.
    if (handle == kNullHandle || handle == kInvalidHandle) continue;
    const ProcessApi::Duplicate duplicate = api.duplicate_inheritable(handle);
    if (!duplicate.ok) {
      close_duplicates(i);
      return Error::os(duplicate.last_error);
    }
    duplicates[i] = duplicate.handle;
  }

  const bool any_stream = duplicates[0] != kNullHandle || duplicates[1] != kNullHandle ||
                          duplicates[2] != kNullHandle;
  const CreateArgs args{
      .application_name = application_name.value().c_str(),
      .command_line = command_line.value().data(),
      .inherit_handles = true,
      .creation_flags = kCreateUnicodeEnvironment,
      .environment = block.data(),
      // With no stream at all the system gives the child its own defaults.
      .startup_flags = any_stream ? kStartfUseStdHandles : 0,
      .std_input = duplicates[0],
      .std_output = duplicates[1],
      .std_error = duplicates[2],
  };
  const ProcessApi::Created created = api.create_process(args);
  close_duplicates(3);
  if (!created.ok) return Error::os(created.last_error);
  return ChildHandles{created.process, created.thread};
}

}  // namespace

Result<std::uint32_t> run_and_wait(const ChildRequest& request, ProcessApi& api) {
  Result<ChildHandles> started = start_child(request, api);
  if (!started) return started.error();
  const ChildHandles child = started.value();

  const Result<std::uint32_t> outcome = [&]() -> Result<std::uint32_t> {
    const ProcessApi::Waited waited = api.wait_infinite(child.process);
    if (waited.result != 0) return Error::os(waited.last_error);
    const ProcessApi::ExitCode exit = api.exit_code(child.process);
    if (!exit.ok) return Error::os(exit.last_error);
    return exit.code;
  }();
  api.close_handle(child.process);
  api.close_handle(child.thread);
  return outcome;
}

}  // namespace quorvel
