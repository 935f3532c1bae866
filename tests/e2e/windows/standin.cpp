// Stands in for the Python runtime: records exactly what it was given (command
// line, argument vector, environment block, working directory, the kind of
// each standard handle) and ends with the exit code that the test asked for.
//
//   STANDIN_REPORT      Windows path of the report file; no report when unset
//   STANDIN_EXIT        exit code, decimal or 0x hex, all 32 bits (default 0)
//   STANDIN_STDOUT/ERR  text written to the own stdout/stderr, as UTF-8
//   STANDIN_STDIN_ECHO  when set, stdin is copied to stdout up to its end
//   STANDIN_SHOW        when set, its arguments are listed on stdout, for people
#include <windows.h>

#include <cwchar>
#include <string>

#include "report.hpp"
#include "report_format.hpp"

namespace test_support = quorvel::test_support;

namespace {

bool variable(const wchar_t* name, std::wstring& value) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return GetLastError() != ERROR_ENVVAR_NOT_FOUND && (value.clear(), true);
  value.assign(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
  value.resize(length);
  return true;
}

const char* handle_kind(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == nullptr) return "none";
  if (handle == INVALID_HANDLE_VALUE) return "invalid";
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) return "console";
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK: return "disk";
    case FILE_TYPE_PIPE: return "pipe";
    case FILE_TYPE_CHAR: return "char";
    default: return "unknown";
  }
}

std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

void write_all(HANDLE handle, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written,
                   nullptr) ||
        written == 0)
      return;
    done += written;
  }
}

std::string report(int argc, wchar_t** argv) {
  std::string out;
  out += test_support::text_line("cmdline", std::wstring(GetCommandLineW()));
  for (int i = 0; i < argc; ++i) out += test_support::text_line("arg", std::wstring(argv[i]));

  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* entry = block; entry && *entry; entry += std::wcslen(entry) + 1)
    out += test_support::text_line("env", std::wstring(entry));
  FreeEnvironmentStringsW(block);

  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  std::wstring cwd(size, L'\0');
  cwd.resize(GetCurrentDirectoryW(size, cwd.data()));
  out += test_support::text_line("cwd", cwd);

  out += std::string("stdin ") + handle_kind(STD_INPUT_HANDLE) + "\n";
  out += std::string("stdout ") + handle_kind(STD_OUTPUT_HANDLE) + "\n";
  out += std::string("stderr ") + handle_kind(STD_ERROR_HANDLE) + "\n";
  out += "end\n";
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring value;
  // The report is written first, so that it shows the streams as they came.
  if (variable(L"STANDIN_REPORT", value)) e2e::write_file(value, report(argc, argv));

  if (variable(L"STANDIN_SHOW", value)) {
    std::string shown = "python.exe (stand-in) received " + std::to_string(argc - 1) + " arguments:\n";
    for (int i = 1; i < argc; ++i) shown += "  [" + utf8(argv[i]) + "]\n";
    write_all(GetStdHandle(STD_OUTPUT_HANDLE), shown);
  }
  if (variable(L"STANDIN_STDOUT", value)) write_all(GetStdHandle(STD_OUTPUT_HANDLE), utf8(value));
  if (variable(L"STANDIN_STDERR", value)) write_all(GetStdHandle(STD_ERROR_HANDLE), utf8(value));
  if (variable(L"STANDIN_STDIN_ECHO", value)) {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got)
      write_all(GetStdHandle(STD_OUTPUT_HANDLE), std::string(buffer, got));
  }

  UINT code = 0;
  if (variable(L"STANDIN_EXIT", value)) code = static_cast<UINT>(std::wcstoul(value.c_str(), nullptr, 0));
  ExitProcess(code);
}
