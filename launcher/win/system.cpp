/*
 * Turns the portable core's requests into Windows calls through one static object that implements
 * the launcher, process, message and console interfaces together. Text and handles are cast at
 * this border, and a call that can fail returns either its value or an Error built from
 * GetLastError, which has to be read before another call overwrites it. The same object keeps the
 * stage of the run, so that the out-of-memory exit, reached from operator new, can name it. The
 * compile-time checks come first because the casts and copied numbers below rely on them.
 */
#include "system.hpp"

#include <windows.h>
#include <winternl.h>

#include <cstddef>

#include "environment.hpp"
#include "windows_numbers.hpp"

// NtWriteFile is exported by ntdll but not declared by the user-mode headers.
extern "C" NTSTATUS NTAPI NtWriteFile(HANDLE file, HANDLE event, PIO_APC_ROUTINE apc_routine,
                                      PVOID apc_context, PIO_STATUS_BLOCK io_status, PVOID buffer,
                                      ULONG length, PLARGE_INTEGER byte_offset, PULONG key);

namespace quorvel::win {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows text is UTF-16");
static_assert(sizeof(Handle) == sizeof(HANDLE));
static_assert(sizeof(STARTUPINFOW) == 104, "the x64 layout that CreateProcessW expects");
// nt_write_file passes our block to the kernel by cast, so size and field offset must both agree,
// or the byte count would be read from the wrong place.
static_assert(sizeof(IoStatusBlock) == sizeof(IO_STATUS_BLOCK));
static_assert(offsetof(IoStatusBlock, information) == offsetof(IO_STATUS_BLOCK, Information));

// The numbers that the portable code copied from <windows.h>.
static_assert(static_cast<DWORD>(StdStream::input) == STD_INPUT_HANDLE);
// The cast wraps the negative number as Windows does: -11 becomes 4294967285.
static_assert(static_cast<DWORD>(StdStream::output) == STD_OUTPUT_HANDLE);
static_assert(static_cast<DWORD>(StdStream::error) == STD_ERROR_HANDLE);
static_assert(kStartfUseStdHandles == STARTF_USESTDHANDLES);
static_assert(kCreateUnicodeEnvironment == CREATE_UNICODE_ENVIRONMENT);
static_assert(kFormatMessageIgnoreInserts == FORMAT_MESSAGE_IGNORE_INSERTS);
static_assert(kFormatMessageFromHmodule == FORMAT_MESSAGE_FROM_HMODULE);
static_assert(kFormatMessageFromSystem == FORMAT_MESSAGE_FROM_SYSTEM);
static_assert(kFacilityNtBit == FACILITY_NT_BIT);
static_assert(kMaxPath == MAX_PATH);
static_assert(kStatusPending == STATUS_PENDING);
static_assert(kCodePageUtf8 == CP_UTF8);
static_assert(kErrorInvalidHandle == ERROR_INVALID_HANDLE);
static_assert(kErrorNotEnoughMemory == ERROR_NOT_ENOUGH_MEMORY);
static_assert(kErrorInsufficientBuffer == ERROR_INSUFFICIENT_BUFFER);
static_assert(kErrorBadExeFormat == ERROR_BAD_EXE_FORMAT);

namespace {

HANDLE to_handle(Handle handle) { return reinterpret_cast<HANDLE>(handle); }
Handle from_handle(HANDLE handle) { return reinterpret_cast<Handle>(handle); }
const wchar_t* wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
wchar_t* wide(char16_t* text) { return reinterpret_cast<wchar_t*>(text); }

// CompareStringOrdinal returns 1, 2 or 3 for less, equal or greater, and 0 for failure.
// Subtracting CSTR_EQUAL, which is 2, gives the usual sign: "PATH" against "Path" yields 2 and so
// 0, because the final TRUE ignores case.
int compare_names_ordinal(View16 a, View16 b) {
  const int result = CompareStringOrdinal(wide(a.data()), static_cast<int>(a.size()), wide(b.data()),
                                          static_cast<int>(b.size()), TRUE);
  // It fails only on invalid arguments; keep an order all the same.
  if (result == 0) return ascii_fold_compare(a, b);
  return result - CSTR_EQUAL;
}

class WindowsSystem final : public LauncherApi, public ProcessApi, public MessageApi, public ConsoleApi {
 public:
  constexpr WindowsSystem() = default;

  RunStage stage() const { return stage_; }

  // LauncherApi
  QueryAnswer module_file_name(char16_t* buffer, std::uint32_t size) override {
    // The length alone can't tell a full buffer from a cut path: on truncation the call returns
    // the buffer size and sets error 122. Clearing the error first keeps a stale code from an
    // earlier call out of the answer.
    SetLastError(0);
    const DWORD length = GetModuleFileNameW(nullptr, wide(buffer), size);
    return {length, GetLastError()};
  }
  const char16_t* command_line() override {
    return reinterpret_cast<const char16_t*>(GetCommandLineW());
  }
  ProcessApi& process() override { return *this; }
  MessageApi& messages() override { return *this; }
  ConsoleApi& console() override { return *this; }
  StderrWriter& writer() override { return writer_; }
  void enter_stage(RunStage stage) override { stage_ = stage; }

  // ProcessApi
  Result<const char16_t*> get_environment_strings() override {
    // On success the caller owns the block and must hand it back through free_environment_strings.
    const wchar_t* block = GetEnvironmentStringsW();
    if (block == nullptr) return Error::os(GetLastError());
    return reinterpret_cast<const char16_t*>(block);
  }
  void free_environment_strings(const char16_t* block) override {
    FreeEnvironmentStringsW(const_cast<wchar_t*>(wide(block)));
  }
  NameCompare name_compare() override { return compare_names_ordinal; }
  QueryAnswer full_path_name(const char16_t* name, char16_t* buffer, std::uint32_t size) override {
    SetLastError(0);
    // When the buffer is too small, the returned length is the size needed including the
    // terminating null; when the path fits, the null is not counted.
    const DWORD length = GetFullPathNameW(wide(name), size, wide(buffer), nullptr);
    return {length, GetLastError()};
  }
  // SRW locks are not recursive: a thread that takes this one twice without unlocking deadlocks.
  void lock_child_start() override { AcquireSRWLockExclusive(&child_start_lock_); }
  void unlock_child_start() override { ReleaseSRWLockExclusive(&child_start_lock_); }
  // Passes the system's answer on as it is, so null and INVALID_HANDLE_VALUE both reach the
  // caller, unlike std_error_handle, which turns the latter into an error.
  Handle get_std_handle(StdStream stream) override {
    return from_handle(GetStdHandle(static_cast<DWORD>(stream)));
  }
  Result<Handle> duplicate_inheritable(Handle handle) override {
    HANDLE duplicate = nullptr;
    // TRUE makes the duplicate inheritable; DUPLICATE_SAME_ACCESS makes the 0 for access rights
    // irrelevant. The new handle is the caller's to close.
    if (!DuplicateHandle(GetCurrentProcess(), to_handle(handle), GetCurrentProcess(), &duplicate, 0,
                         TRUE, DUPLICATE_SAME_ACCESS)) {
      return Error::os(GetLastError());
    }
    return from_handle(duplicate);
  }
  Result<CreatedProcess> create_process(const CreateArgs& args) override {
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = args.startup_flags;
    // Windows reads these three handles only if startup_flags contains kStartfUseStdHandles.
    startup.hStdInput = to_handle(args.std_input);
    startup.hStdOutput = to_handle(args.std_output);
    startup.hStdError = to_handle(args.std_error);
    PROCESS_INFORMATION info = {};
    // No attributes and no current directory: the child starts in ours.
    if (!CreateProcessW(wide(args.application_name), wide(args.command_line), nullptr, nullptr,
                        args.inherit_handles ? TRUE : FALSE, args.creation_flags,
                        const_cast<char16_t*>(args.environment), nullptr, &startup, &info)) {
      return Error::os(GetLastError());
    }
    // Both handles are open and pass to the caller, who closes them with close_handle.
    return CreatedProcess{from_handle(info.hProcess), from_handle(info.hThread)};
  }
  void close_handle(Handle handle) override { CloseHandle(to_handle(handle)); }
  Result<void> wait_infinite(Handle process) override {
    if (WaitForSingleObject(to_handle(process), INFINITE) != WAIT_OBJECT_0) {
      return Error::os(GetLastError());
    }
    return {};
  }
  // Call this after wait_infinite: for a process still running the call succeeds too and gives
  // 259.
  Result<std::uint32_t> exit_code(Handle process) override {
    DWORD code = 0;
    if (!GetExitCodeProcess(to_handle(process), &code)) return Error::os(GetLastError());
    return code;
  }

  // MessageApi
  Handle ntdll_module() override { return from_handle(GetModuleHandleW(L"NTDLL.DLL")); }
  Result<std::uint32_t> format_message(std::uint32_t flags, Handle module, std::uint32_t code,
                                       char16_t* buffer, std::uint32_t size) override {
    const DWORD length = FormatMessageW(flags, to_handle(module), code, 0, wide(buffer), size, nullptr);
    if (length == 0) return Error::os(GetLastError());
    return length;
  }

  // ConsoleApi
  std::uint64_t current_thread_id() override { return GetCurrentThreadId(); }
  void lock_writer() override { AcquireSRWLockExclusive(&writer_lock_); }
  void unlock_writer() override { ReleaseSRWLockExclusive(&writer_lock_); }
  Result<Handle> std_error_handle() override {
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    if (handle == INVALID_HANDLE_VALUE) return Error::os(GetLastError());
    return from_handle(handle);
  }
  bool console_mode(Handle handle) override {
    DWORD mode = 0;
    return GetConsoleMode(to_handle(handle), &mode) != 0;
  }
  std::uint32_t console_output_cp() override { return GetConsoleOutputCP(); }
  Result<std::uint32_t> multi_byte_to_wide(const char* bytes, int length, char16_t* buffer,
                                           int capacity) override {
    // MB_ERR_INVALID_CHARS makes malformed UTF-8 fail instead of turning into replacement
    // characters. A length of 0 also fails, so an empty text must not be sent here.
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, length, wide(buffer), capacity);
    if (units == 0) return Error::os(GetLastError());
    return static_cast<std::uint32_t>(units);
  }
  Result<std::uint32_t> write_console(Handle handle, const char16_t* units,
                                      std::uint32_t count) override {
    DWORD written = 0;
    if (!WriteConsoleW(to_handle(handle), wide(units), count, &written, nullptr)) {
      return Error::os(GetLastError());
    }
    // Counts UTF-16 units, not characters or bytes: one emoji outside the basic plane counts as 2.
    return written;
  }
  std::int32_t nt_write_file(Handle handle, IoStatusBlock& block, const void* bytes,
                             std::uint32_t length) override {
    // No event is given, so a write that returns kStatusPending signals the file handle itself
    // when it ends. Until then the block and the bytes must stay alive, since the kernel still
    // uses them.
    return NtWriteFile(to_handle(handle), nullptr, nullptr, nullptr,
                       reinterpret_cast<PIO_STATUS_BLOCK>(&block), const_cast<void*>(bytes), length,
                       nullptr, nullptr);
  }
  void wait_for(Handle handle) override { WaitForSingleObject(to_handle(handle), INFINITE); }
  std::uint32_t status_to_dos_error(std::int32_t status) override {
    return RtlNtStatusToDosError(status);
  }

 private:
  // Two separate locks, so a thread starting a child does not hold up one that is writing.
  SRWLOCK child_start_lock_ = SRWLOCK_INIT;
  SRWLOCK writer_lock_ = SRWLOCK_INIT;
  StderrWriter writer_;
  // Running out of memory before the first enter_stage is therefore reported as the path stage.
  RunStage stage_ = RunStage::path;
};

// constinit turns a member that needs run-time initialization into a compile error; without C
// runtime start-up, nothing would run such an initializer.
constinit WindowsSystem the_system;

}  // namespace

LauncherApi& launcher_system() { return the_system; }

// A failed HeapAlloc in operator new leads here, so an allocation added on this path could fail in
// turn and re-enter it.
void fail_out_of_memory() {
  print_out_of_memory(the_system, the_system.stage());
  ExitProcess(1);
}

}  // namespace quorvel::win
