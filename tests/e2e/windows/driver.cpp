// Starts one program exactly as a test describes it and reports how it ended.
// A caller's shell would re-quote the command line and rebuild the
// environment; CreateProcessW takes both as given.
//
// Instructions (argument 1), one "key value" line each, texts as hex UTF-16:
//   result <hex>          where the result goes (required)
//   app <hex>             lpApplicationName; null when absent
//   cmdline <hex>         lpCommandLine (required)
//   env inherit | env block, then one "entry <hex>" line per variable
//   cwd <hex>             lpCurrentDirectory; inherited when absent
//   stdin|stdout|stderr   inherit | none | dead | file <hex> | pipe <hex>
//                         (stdin: a file to read, or one fed through a pipe;
//                          outputs: a file to create, or a pipe copied to it)
//   outcp <n>             SetConsoleOutputCP before the start
// Result: "exit <n>" (unsigned), or "error <n>" when CreateProcessW failed,
// or "driver <text>" when the instructions could not be carried out; then
// "console_cp <n>", the console's output code page (0 without a console).
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "report.hpp"
#include "report_format.hpp"

namespace test_support = quorvel::test_support;

namespace {

// A value that names no handle in any process: far above what the handle
// table hands out, and a multiple of four like every real handle.
const HANDLE dead_handle = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x7FFF0000));

struct Stream {
  std::string kind = "inherit";
  std::wstring path;
};

struct Instructions {
  std::wstring result, app, cmdline, cwd;
  bool has_app = false, has_cwd = false, inherit_env = true;
  std::vector<std::wstring> env;
  Stream streams[3];
  UINT outcp = 0;
};

bool parse(const std::string& text, Instructions& in, std::string& problem) {
  test_support::for_each_line(text, [&](std::string_view key, std::string_view value) {
    if (!problem.empty()) return;
    const auto hex = [&](std::wstring& into) {
      if (!test_support::unhex16(value, into)) problem = "bad hex for " + std::string(key);
    };
    std::wstring decoded;
    if (key == "result") hex(in.result);
    else if (key == "app") { hex(in.app); in.has_app = true; }
    else if (key == "cmdline") hex(in.cmdline);
    else if (key == "cwd") { hex(in.cwd); in.has_cwd = true; }
    else if (key == "env") in.inherit_env = value == "inherit";
    else if (key == "entry") { hex(decoded); in.env.push_back(decoded); }
    else if (key == "outcp") in.outcp = static_cast<UINT>(std::stoul(std::string(value)));
    else if (key == "stdin" || key == "stdout" || key == "stderr") {
      Stream& s = in.streams[key == "stdin" ? 0 : key == "stdout" ? 1 : 2];
      const size_t gap = value.find(' ');
      s.kind = value.substr(0, gap);
      if (gap != std::string_view::npos && !test_support::unhex16(value.substr(gap + 1), s.path))
        problem = "bad path";
    } else problem = "unknown key " + std::string(key);
  });
  if (problem.empty() && in.result.empty()) problem = "no result path";
  return problem.empty();
}

struct PipeCopy {
  HANDLE read = nullptr;
  HANDLE file = nullptr;
};

DWORD WINAPI copy_pipe(void* arg) {
  auto* copy = static_cast<PipeCopy*>(arg);
  char buffer[4096];
  DWORD got = 0, written = 0;
  while (ReadFile(copy->read, buffer, sizeof buffer, &got, nullptr) && got > 0)
    WriteFile(copy->file, buffer, got, &written, nullptr);
  return 0;
}

HANDLE inheritable(HANDLE handle) {
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS))
    return nullptr;
  return copy;
}

int run(const std::wstring& instructions_path) {
  std::string text, problem;
  Instructions in;
  if (!e2e::read_file(instructions_path, text)) return 2;
  if (!parse(text, in, problem)) {
    if (!in.result.empty()) e2e::write_file(in.result, "driver " + problem + "\n");
    return 2;
  }
  const auto fail = [&](const std::string& what) {
    e2e::write_file(in.result, "driver " + what + " " + std::to_string(GetLastError()) + "\n");
    return 2;
  };

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const DWORD std_ids[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  HANDLE child_std[3] = {};
  std::vector<HANDLE> to_close;
  PipeCopy copies[3];
  bool explicit_handles = false;
  for (int i = 0; i < 3; ++i) {
    const Stream& s = in.streams[i];
    if (s.kind == "inherit") {
      const HANDLE own = GetStdHandle(std_ids[i]);
      child_std[i] = own && own != INVALID_HANDLE_VALUE ? inheritable(own) : nullptr;
    } else if (s.kind == "none") {
      explicit_handles = true;
    } else if (s.kind == "dead") {
      explicit_handles = true;
      child_std[i] = dead_handle;
      continue;
    } else if (s.kind == "file") {
      explicit_handles = true;
      child_std[i] = i == 0 ? CreateFileW(s.path.c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                            : CreateFileW(s.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (child_std[i] == INVALID_HANDLE_VALUE) return fail("open " + std::to_string(i));
    } else if (s.kind == "pipe") {
      explicit_handles = true;
      HANDLE read = nullptr, write = nullptr;
      if (!CreatePipe(&read, &write, nullptr, 0)) return fail("pipe");
      if (i == 0) {
        std::string feed;
        if (!e2e::read_file(s.path, feed)) return fail("read stdin feed");
        DWORD written = 0;
        // The feed is small: it fits the pipe's buffer, so no thread is needed.
        WriteFile(write, feed.data(), static_cast<DWORD>(feed.size()), &written, nullptr);
        CloseHandle(write);
        child_std[i] = inheritable(read);
        CloseHandle(read);
      } else {
        copies[i].read = read;
        copies[i].file = CreateFileW(s.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (copies[i].file == INVALID_HANDLE_VALUE) return fail("open copy");
        child_std[i] = inheritable(write);
        CloseHandle(write);
      }
    } else {
      return fail("unknown stream kind " + s.kind);
    }
    if (child_std[i]) to_close.push_back(child_std[i]);
  }

  std::wstring block;
  if (!in.inherit_env) {
    for (const std::wstring& entry : in.env) block += entry + L'\0';
    if (in.env.empty()) block += L'\0';
    block += L'\0';
  }

  if (in.outcp != 0 && !SetConsoleOutputCP(in.outcp)) return fail("outcp");

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (explicit_handles) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = child_std[0];
    startup.hStdOutput = child_std[1];
    startup.hStdError = child_std[2];
  }
  PROCESS_INFORMATION process{};
  std::vector<wchar_t> cmdline(in.cmdline.begin(), in.cmdline.end());
  cmdline.push_back(L'\0');
  const BOOL started = CreateProcessW(
      in.has_app ? in.app.c_str() : nullptr, cmdline.data(), nullptr, nullptr, TRUE,
      in.inherit_env ? 0 : CREATE_UNICODE_ENVIRONMENT, in.inherit_env ? nullptr : block.data(),
      in.has_cwd ? in.cwd.c_str() : nullptr, &startup, &process);
  const DWORD start_error = GetLastError();
  // Our copies of the child's ends go now, so that the pipes reach their end
  // once the child and everything it started have let go of them.
  for (HANDLE handle : to_close) CloseHandle(handle);

  HANDLE threads[3] = {};
  for (int i = 1; i < 3; ++i)
    if (copies[i].read) threads[i] = CreateThread(nullptr, 0, copy_pipe, &copies[i], 0, nullptr);

  std::string result;
  if (!started) {
    result = "error " + std::to_string(start_error) + "\n";
  } else {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (!GetExitCodeProcess(process.hProcess, &code)) return fail("exit code");
    result = "exit " + std::to_string(code) + "\n";
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  for (int i = 1; i < 3; ++i) {
    if (!threads[i]) continue;
    WaitForSingleObject(threads[i], INFINITE);
    CloseHandle(copies[i].read);
    CloseHandle(copies[i].file);
  }
  // The code page that the child's console had, when there is a console.
  result += "console_cp " + std::to_string(GetConsoleOutputCP()) + "\n";
  return e2e::write_file(in.result, result) ? 0 : 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  return run(argv[1]);
}
