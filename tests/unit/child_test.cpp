/*
 * Runs run_and_wait against ProcessFake, which records the system calls made through it as text,
 * so that the tests can check the order of calls as well as the result. A test sets values or
 * failures on a fake, runs a request, and then compares the outcome, the recorded calls and what
 * process creation was given. Handle numbers tie the traces together: the standard handles are
 * 0x10 to 0x12, a duplicate is its original plus 0x100, and a started child has process 0x500 and
 * thread 0x600. Reordering calls in run_and_wait can therefore fail these tests even when its
 * result stays the same.
 */
#include "child.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "fakes/process_fake.hpp"

namespace quorvel {
namespace {

using fakes::ProcessFake;
using Calls = std::vector<std::string>;

// Of the three arguments only "two words" holds a space, so it alone must come out quoted in the
// command line; -m and quorvel stay bare.
ChildRequest launcher_request() {
  ChildRequest request(u"C:\\tools\\python\\python.exe");
  request.remove_variable(u"PYTHONHOME");
  request.remove_variable(u"PYTHONPATH");
  request.add_argument(u"-m");
  request.add_argument(u"quorvel");
  request.add_argument(u"two words");
  return request;
}

TEST(RunAndWait, StartsWaitsAndClosesInOrder) {
  ProcessFake api;
  // One name to remove and two names out of order: the child's block must lose PYTHONPATH and put
  // b before Path, which holds only when case is ignored, as "P" is numerically below "b".
  api.environment = fakes::block(u"Path=C:\\x\0PYTHONPATH=D:\\lib\0b=2\0\0");
  api.child_exit_code = 7;

  const Result<std::uint32_t> outcome = run_and_wait(launcher_request(), api);

  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome.value(), 7u);
  // The duplicates exist only between lock and unlock, because a start with inherit_handles set
  // passes on whatever inheritable handles are open at that moment. The wait comes after unlock,
  // so a long-running child does not keep the lock held.
  EXPECT_EQ(api.calls, (Calls{"GetEnvironmentStringsW", "FreeEnvironmentStringsW", "GetFullPathNameW", "lock",
                              "GetStdHandle(-10)", "DuplicateHandle(0x10)", "GetStdHandle(-11)",
                              "DuplicateHandle(0x11)", "GetStdHandle(-12)", "DuplicateHandle(0x12)",
                              "CreateProcessW", "CloseHandle(0x112)", "CloseHandle(0x111)", "CloseHandle(0x110)",
                              "unlock", "WaitForSingleObject(0x500)", "GetExitCodeProcess(0x500)",
                              "CloseHandle(0x500)", "CloseHandle(0x600)"}));
  EXPECT_EQ(api.application_name, u"C:\\tools\\python\\python.exe");
  EXPECT_EQ(api.command_line, u"\"C:\\tools\\python\\python.exe\" -m quorvel \"two words\"");
  EXPECT_EQ(api.environment_block, fakes::block(u"b=2\0Path=C:\\x\0\0"));
  EXPECT_TRUE(api.created_args.inherit_handles);
  EXPECT_EQ(api.created_args.creation_flags, kCreateUnicodeEnvironment);
  EXPECT_EQ(api.created_args.startup_flags, kStartfUseStdHandles);
  EXPECT_EQ(api.created_args.std_input, 0x110u);
  EXPECT_EQ(api.created_args.std_output, 0x111u);
  EXPECT_EQ(api.created_args.std_error, 0x112u);
}

TEST(RunAndWait, ExitCodeKeepsAllBits) {
  // 259 is also STILL_ACTIVE, yet a child may end with it, so it must not be read as "still
  // running". The last two codes have the top bit set and must not be narrowed or treated as
  // failures.
  for (const std::uint32_t code : {0u, 1u, 259u, 0x80000000u, 0xFFFFFFFFu}) {
    ProcessFake api;
    api.child_exit_code = code;
    const Result<std::uint32_t> outcome = run_and_wait(launcher_request(), api);
    ASSERT_TRUE(outcome.ok()) << code;
    EXPECT_EQ(outcome.value(), code);
  }
}

// Null and invalid both count as missing. One usable handle is enough to set the startup flag, and
// the missing ones are then passed as null: "only error" gives null, null and 0x112.
TEST(RunAndWait, MissingStandardHandlesAreNoFailure) {
  struct Case {
    const char* name;
    Handle input, output, error;
    std::uint32_t startup_flags;
  } cases[] = {
      {"all missing", kNullHandle, kInvalidHandle, kNullHandle, 0},
      {"input missing", kNullHandle, 0x11, 0x12, kStartfUseStdHandles},
      {"only error", kInvalidHandle, kNullHandle, 0x12, kStartfUseStdHandles},
  };
  for (const Case& c : cases) {
    ProcessFake api;
    api.std_handles = {{StdStream::input, c.input}, {StdStream::output, c.output}, {StdStream::error, c.error}};
    const Result<std::uint32_t> outcome = run_and_wait(launcher_request(), api);
    ASSERT_TRUE(outcome.ok()) << c.name;
    EXPECT_EQ(api.created_args.startup_flags, c.startup_flags) << c.name;
    auto duplicate = [](Handle h) { return h == kNullHandle || h == kInvalidHandle ? kNullHandle : h + 0x100; };
    EXPECT_EQ(api.created_args.std_input, duplicate(c.input)) << c.name;
    EXPECT_EQ(api.created_args.std_output, duplicate(c.output)) << c.name;
    EXPECT_EQ(api.created_args.std_error, duplicate(c.error)) << c.name;
    // On Windows the value -1 is also the pseudo handle of the current process, so duplicating it
    // could succeed and give the child a process handle as a stream.
    for (const std::string& call : api.calls) {
      EXPECT_NE(call, "DuplicateHandle(0)") << c.name;
      EXPECT_NE(call, "DuplicateHandle(0xffffffffffffffff)") << c.name;
    }
  }
}

// Each row lists every call expected after the failed one. When 0x12 fails, 0x111 and 0x110 are
// closed, newest first, and then the lock is released.
TEST(RunAndWait, FailedDuplicateClosesEarlierOnesAndStartsNothing) {
  struct Case {
    Handle dead;
    Calls after_failure;
  } cases[] = {
      {0x10, {"unlock"}},
      {0x11, {"CloseHandle(0x110)", "unlock"}},
      {0x12, {"CloseHandle(0x111)", "CloseHandle(0x110)", "unlock"}},
  };
  for (const Case& c : cases) {
    ProcessFake api;
    api.duplicate_errors[c.dead] = 6;
    const Result<std::uint32_t> outcome = run_and_wait(launcher_request(), api);
    ASSERT_FALSE(outcome.ok()) << c.dead;
    EXPECT_EQ(outcome.error(), Error::os(6));
    const auto failed = std::find(api.calls.begin(), api.calls.end(), "DuplicateHandle(" + ProcessFake::hex(c.dead) + ")");
    ASSERT_NE(failed, api.calls.end());
    // The whole tail is compared, so a CreateProcessW after the failure would show up here.
    EXPECT_EQ(Calls(failed + 1, api.calls.end()), c.after_failure) << c.dead;
  }
}

TEST(RunAndWait, FailedCreateClosesDuplicatesThenReleasesLock) {
  ProcessFake api;
  api.create_error = 2;
  const Result<std::uint32_t> outcome = run_and_wait(launcher_request(), api);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error(), Error::os(2));
  const auto create = std::find(api.calls.begin(), api.calls.end(), "CreateProcessW");
  ASSERT_NE(create, api.calls.end());
  // No process or thread handle exists after a failed create, so only the duplicates are closed,
  // and that before another start can take the lock.
  EXPECT_EQ(Calls(create + 1, api.calls.end()),
            (Calls{"CloseHandle(0x112)", "CloseHandle(0x111)", "CloseHandle(0x110)", "unlock"}));
}

// The system, not the launcher, decides how long a command line may be: a
// line past its limit is handed over whole, and the refusal (206 on Windows)
// is the start's error.
TEST(RunAndWait, OverlongCommandLineIsHandedOverWholeAndItsRefusalReported) {
  ProcessFake api;
  api.create_error = 206;
  ChildRequest request = launcher_request();
  // CreateProcessW accepts at most 32767 characters, so this argument alone exceeds the limit.
  const Text16 long_argument(40000, u'x');
  request.add_argument(long_argument);
  const Result<std::uint32_t> outcome = run_and_wait(request, api);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error(), Error::os(206));
  EXPECT_EQ(api.command_line,
            u"\"C:\\tools\\python\\python.exe\" -m quorvel \"two words\" " + long_argument);
}

TEST(RunAndWait, FailedWaitOrExitCodeStillClosesProcessThenThread) {
  ProcessFake wait_fails;
  wait_fails.wait_error = 5;
  ProcessFake read_fails;
  read_fails.exit_code_fails = true;
  read_fails.exit_code_error = 6;

  const Result<std::uint32_t> waited = run_and_wait(launcher_request(), wait_fails);
  ASSERT_FALSE(waited.ok());
  EXPECT_EQ(waited.error(), Error::os(5));
  // The last three calls also show that no exit code is read once the wait has failed.
  EXPECT_EQ(Calls(wait_fails.calls.end() - 3, wait_fails.calls.end()),
            (Calls{"WaitForSingleObject(0x500)", "CloseHandle(0x500)", "CloseHandle(0x600)"}));

  const Result<std::uint32_t> read = run_and_wait(launcher_request(), read_fails);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error(), Error::os(6));
  EXPECT_EQ(Calls(read_fails.calls.end() - 3, read_fails.calls.end()),
            (Calls{"GetExitCodeProcess(0x500)", "CloseHandle(0x500)", "CloseHandle(0x600)"}));
}

TEST(RunAndWait, TextFailuresEndTheStartBeforeAnyHandle) {
  ProcessFake bad_argument;
  ChildRequest request = launcher_request();
  // The length is given because a view made from the pointer alone would end at the NUL and hold
  // just "a".
  request.add_argument(View16(u"a\0b", 3));
  const Result<std::uint32_t> nul = run_and_wait(request, bad_argument);
  ASSERT_FALSE(nul.ok());
  EXPECT_EQ(nul.error().text(), "nul byte found in provided data");

  ProcessFake no_full_path;
  no_full_path.full_path.fail_with(3);
  const Result<std::uint32_t> query = run_and_wait(launcher_request(), no_full_path);
  ASSERT_FALSE(query.ok());
  EXPECT_EQ(query.error(), Error::os(3));

  ProcessFake no_environment;
  no_environment.environment_fails = true;
  const Result<std::uint32_t> environment = run_and_wait(launcher_request(), no_environment);
  ASSERT_FALSE(environment.ok());
  EXPECT_EQ(environment.error(), Error::os(8));

  // The lock precedes the first GetStdHandle in a full run, so a trace without it shows that the
  // start ended before the handle stage.
  for (const ProcessFake* api : {&bad_argument, &no_full_path, &no_environment}) {
    EXPECT_EQ(std::find(api->calls.begin(), api->calls.end(), "lock"), api->calls.end());
  }
}

}  // namespace
}  // namespace quorvel
