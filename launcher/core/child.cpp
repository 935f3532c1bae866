#include "child.hpp"

#include <utility>

#include "command_line.hpp"

namespace quorvel {

namespace {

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

// The handles of a running child. Members close in reverse order, so the
// process handle closes before the thread handle.
struct Child {
  OwnedHandle thread;
  OwnedHandle process;
};

// An inheritable duplicate of one standard handle; none when the launcher
// lacks that stream, which is no failure: the child lacks it too.
Result<OwnedHandle> duplicate_std_handle(ProcessApi& api, StdStream stream) {
  const Handle handle = api.get_std_handle(stream);
  if (handle == kNullHandle || handle == kInvalidHandle) return OwnedHandle();
  Result<Handle> duplicate = api.duplicate_inheritable(handle);
  if (!duplicate) return duplicate.error();
  return OwnedHandle(api, duplicate.value());
}

// Forms the texts and creates the child; the texts and the duplicates of the
// standard handles are gone when it returns, whatever the outcome.
Result<Child> start_child(const ChildRequest& request, ProcessApi& api) {
  const Result<const char16_t*> strings = api.get_environment_strings();
  if (!strings) {
    // GetEnvironmentStringsW fails only when the block cannot be copied.
    if (strings.error().code() == 0) return Error::os(kErrorNotEnoughMemory);
    return strings.error();
  }
  EnvironmentMap environment =
      capture_environment(strings.value(), request.removed_variables(), api.name_compare());
  api.free_environment_strings(strings.value());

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

  const ChildStartLock lock(api);
  // An array's elements are destroyed last first: the duplicates close in the
  // order error, output, input, before the lock is released.
  constexpr StdStream kStreams[3] = {StdStream::input, StdStream::output, StdStream::error};
  OwnedHandle duplicates[3];
  for (int i = 0; i < 3; ++i) {
    Result<OwnedHandle> duplicate = duplicate_std_handle(api, kStreams[i]);
    if (!duplicate) return duplicate.error();
    duplicates[i] = std::move(duplicate).value();
  }

  const bool any_stream = duplicates[0].get() != kNullHandle ||
                          duplicates[1].get() != kNullHandle ||
                          duplicates[2].get() != kNullHandle;
  const CreateArgs args{
      .application_name = application_name.value().c_str(),
      .command_line = command_line.value().data(),
      .inherit_handles = true,
      .creation_flags = kCreateUnicodeEnvironment,
      .environment = block.data(),
      // With no stream at all the system gives the child its own defaults.
      .startup_flags = any_stream ? kStartfUseStdHandles : 0,
      .std_input = duplicates[0].get(),
      .std_output = duplicates[1].get(),
      .std_error = duplicates[2].get(),
  };
  const Result<CreatedProcess> created = api.create_process(args);
  if (!created) return created.error();
  return Child{.thread = OwnedHandle(api, created.value().thread),
               .process = OwnedHandle(api, created.value().process)};
}

}  // namespace

Result<std::uint32_t> run_and_wait(const ChildRequest& request, ProcessApi& api) {
  Result<Child> started = start_child(request, api);
  if (!started) return started.error();
  // Closed when this returns, after the wait and the exit-code read, on every path.
  const Child child = std::move(started).value();

  if (const Result<void> waited = api.wait_infinite(child.process.get()); !waited) {
    return waited.error();
  }
  return api.exit_code(child.process.get());
}

}  // namespace quorvel
