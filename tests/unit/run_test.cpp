/*
 * Runs launcher_run from start to end against scripted system interfaces and checks the exit code,
 * the process it asks for and the bytes it writes to standard error. FakeLauncher owns the fakes
 * and hands them out by reference, so a test sets their fields before the run and reads their
 * records after it. A successful run derives the runtime's path from the executable's path,
 * carries the arguments over and returns the child's exit code. A failure in the launcher itself
 * returns 1 after one line of error text.
 */
#include "run.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "fakes/console_fake.hpp"
#include "fakes/fake_utf16_query.hpp"
#include "fakes/process_fake.hpp"

namespace quorvel {
namespace {

// Every code has the message "Message N." followed by a line break, as the
// system's messages end.
class NumberedMessages final : public MessageApi {
 public:
  // A non-null module, though the codes used in these tests have bit 28 clear and so do not need
  // it.
  Handle ntdll_module() override { return 0x7700; }
  // The longest text, for code 4294967295, is 21 characters and fits the local array. The returned
  // count alone gives the length, as no NUL is copied.
  Result<std::uint32_t> format_message(std::uint32_t, Handle, std::uint32_t code,
                                       char16_t* buffer, std::uint32_t) override {
    char text[32];
    const int n = std::snprintf(text, sizeof text, "Message %u.\r\n", code);
    for (int i = 0; i < n; ++i) buffer[i] = static_cast<char16_t>(text[i]);
    return static_cast<std::uint32_t>(n);
  }
};

// A non-zero failure makes each query return length 0 with that code, whatever the path.
fakes::FakeUtf16Query module_file(Text16 path, std::uint32_t failure = 0) {
  return fakes::FakeUtf16Query(fakes::FakeUtf16Query::Contract::module_file_name, std::move(path), failure);
}

// How the Windows edge ends a run whose memory ran out: the failure line of
// the run's stage, then no return, which a throw stands in for here.
struct MemoryRanOut {};

class FakeLauncher final : public LauncherApi {
 public:
  enum class Call { none, module_file_name, command_line };

  fakes::FakeUtf16Query executable = module_file(u"C:\\tools\\bin\\quorvel.exe");
  Text16 line = u"quorvel";
  int command_line_reads = 0;
  // Chooses the system call during which memory is taken to run out; none lets the run go on
  // normally.
  Call memory_runs_out_in = Call::none;
  // Holds the last stage announced through enter_stage(), and so decides which failure line
  // run_out_of_memory() prints.
  RunStage stage = RunStage::path;

  fakes::ProcessFake process_fake;
  NumberedMessages messages_fake;
  fakes::ConsoleFake console_fake;
  StderrWriter writer_instance;

  // With a file as target the output goes through NtWriteFile and is kept as bytes, so tests can
  // compare the text and the size of each write.
  FakeLauncher() { console_fake.target = fakes::ConsoleFake::Target::file; }

  QueryAnswer module_file_name(char16_t* buffer, std::uint32_t size) override {
    if (memory_runs_out_in == Call::module_file_name) run_out_of_memory();
    return executable(buffer, size);
  }
  const char16_t* command_line() override {
    // Counted before memory can run out, so an interrupted read counts too.
    ++command_line_reads;
    if (memory_runs_out_in == Call::command_line) run_out_of_memory();
    return line.c_str();
  }
  ProcessApi& process() override { return process_fake; }
  MessageApi& messages() override { return messages_fake; }
  ConsoleApi& console() override { return console_fake; }
  StderrWriter& writer() override { return writer_instance; }
  void enter_stage(RunStage next) override { stage = next; }

 private:
  [[noreturn]] void run_out_of_memory() {
    // The line must be written before the throw, which leaves launcher_run at once.
    print_out_of_memory(*this, stage);
    throw MemoryRanOut{};
  }
};

// The runtime is found two levels up from the executable file: C:\tools\bin\quorvel.exe gives
// C:\tools, then python\python.exe below it. The program name is replaced while the arguments keep
// their quoting, the empty one included. PythonHome and pythonpath are removed whatever their
// case, but PYTHONHOME2 stays because whole names are compared.
TEST(LauncherRun, StartsTheRuntimeOnTheModuleWithTheArguments) {
  FakeLauncher api;
  api.line = u"quorvel build \"\" \"C:\\My Files\\\\\" --help";
  api.process_fake.environment =
      fakes::block(u"PythonHome=x\0Path=C:\\w\0pythonpath=y\0PYTHONHOME2=z\0\0");
  // The largest 32-bit value shows that the child's code comes back whole.
  api.process_fake.child_exit_code = 0xFFFFFFFF;

  EXPECT_EQ(launcher_run(api), 0xFFFFFFFFu);
  EXPECT_EQ(api.process_fake.application_name, u"C:\\tools\\python\\python.exe");
  EXPECT_EQ(api.process_fake.command_line,
            u"\"C:\\tools\\python\\python.exe\" -m quorvel build \"\" \"C:\\My Files\\\\\" --help");
  EXPECT_EQ(api.process_fake.environment_block, fakes::block(u"Path=C:\\w\0PYTHONHOME2=z\0\0"));
  EXPECT_EQ(api.command_line_reads, 1);
  EXPECT_EQ(api.console_fake.bytes, "");
}

// The launcher's own failures also return 1, so the absence of a line is what tells the child's 1
// apart.
TEST(LauncherRun, ChildExitCodeOneWritesNoLine) {
  FakeLauncher api;
  api.process_fake.child_exit_code = 1;
  EXPECT_EQ(launcher_run(api), 1u);
  EXPECT_EQ(api.console_fake.bytes, "");
  EXPECT_EQ(api.process_fake.command_line, u"\"C:\\tools\\python\\python.exe\" -m quorvel");
}

// In the non-empty paths the file lies directly in the root of a drive or share, so there is no
// second level to go up to.
TEST(LauncherRun, NoParentEndsBeforeTheCommandLineIsRead) {
  for (const char16_t* path : {u"C:\\quorvel.exe", u"", u"\\\\server\\share\\quorvel.exe", u"\\\\?\\C:\\q.exe"}) {
    FakeLauncher api;
    api.executable = module_file(path);
    EXPECT_EQ(launcher_run(api), 1u);
    EXPECT_EQ(api.console_fake.bytes, "Error: Unable to determine parent directory of executable.\n");
    EXPECT_EQ(api.command_line_reads, 0);
    EXPECT_TRUE(api.process_fake.calls.empty());
  }
}

// The message shows the code unsigned and the suffix shows it signed. The 77 bytes are 35 of
// prefix, 19 of message, 11 of " (os error ", 11 of number and 1 bracket; the line break is a
// write of its own.
TEST(LauncherRun, ExecutablePathFailureIsOneJoinedText) {
  FakeLauncher api;
  api.executable = module_file(u"", 0x80070005);
  EXPECT_EQ(launcher_run(api), 1u);
  EXPECT_EQ(api.console_fake.bytes, "Error determining executable path: Message 2147942405. (os error -2147024891)\n");
  EXPECT_EQ(api.console_fake.count("NtWriteFile 77"), 1u);
  EXPECT_EQ(api.console_fake.count("NtWriteFile 1"), 1u);
  EXPECT_EQ(api.command_line_reads, 0);
}

TEST(LauncherRun, StartFailureIsWrittenPartByPart) {
  FakeLauncher api;
  api.process_fake.create_error = 2;
  EXPECT_EQ(launcher_run(api), 1u);
  EXPECT_EQ(api.console_fake.bytes, "Failed to start Python process: Message 2. (os error 2)\n");
  // Prefix, message, " (os error ", digit, bracket and line break; a positive code has no sign
  // part.
  EXPECT_EQ(api.console_fake.only("NtWriteFile"),
            (std::vector<std::string>{"NtWriteFile 32", "NtWriteFile 10", "NtWriteFile 11", "NtWriteFile 1",
                                      "NtWriteFile 1", "NtWriteFile 1"}));
}

// Memory that runs out while the runtime path is formed is an executable-path
// failure, written as one text like any other; after it, no start can have
// been tried yet, and the start-failure line says so part by part.
TEST(LauncherRun, OutOfMemoryWritesTheLineOfItsStage) {
  // The 58 bytes of the first row are 35 + 10 + 11 + 1 + 1, the same parts that the second row
  // writes singly after its own prefix.
  struct Case {
    const char* name;
    FakeLauncher::Call call;
    std::string line;
    std::vector<std::string> writes;
  } cases[] = {
      {"the path stage", FakeLauncher::Call::module_file_name,
       "Error determining executable path: Message 8. (os error 8)\n",
       {"NtWriteFile 58", "NtWriteFile 1"}},
      {"after it", FakeLauncher::Call::command_line,
       "Failed to start Python process: Message 8. (os error 8)\n",
       {"NtWriteFile 32", "NtWriteFile 10", "NtWriteFile 11", "NtWriteFile 1", "NtWriteFile 1",
        "NtWriteFile 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeLauncher api;
    api.memory_runs_out_in = c.call;
    EXPECT_THROW(launcher_run(api), MemoryRanOut);
    EXPECT_EQ(api.console_fake.bytes, c.line);
    EXPECT_EQ(api.console_fake.only("NtWriteFile"), c.writes);
    // Holds for the second row as well: the command line is read before the environment or a
    // standard handle is asked for.
    EXPECT_TRUE(api.process_fake.calls.empty());
  }
}

// An empty line has not even a program name to skip, yet gives the same result as the bare name.
TEST(LauncherRun, EmptyCommandLineGivesOnlyTheModuleArguments) {
  FakeLauncher api;
  api.line = u"";
  EXPECT_EQ(launcher_run(api), 0u);
  EXPECT_EQ(api.process_fake.command_line, u"\"C:\\tools\\python\\python.exe\" -m quorvel");
}

}  // namespace
}  // namespace quorvel
