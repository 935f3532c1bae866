// The delivery folder that the launch benchmark and the load test run in under
// Wine, and the one way they start a program in it.
#pragma once

#include <windows.h>

#include <string>

namespace quorvel::test_support {

// DELIVERY\bin\quorvel.exe, DELIVERY\bin\reference_launcher.exe and the
// stand-in runtime as DELIVERY\python\python.exe.
struct Delivery {
  explicit Delivery(std::wstring root)
      : runtime(root + L"\\python\\python.exe"),
        launcher(root + L"\\bin\\quorvel.exe"),
        reference(root + L"\\bin\\reference_launcher.exe"),
        root(std::move(root)) {}

  std::wstring runtime;
  std::wstring launcher;
  std::wstring reference;
  std::wstring root;
};

inline std::wstring quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

struct Started {
  HANDLE process;  // null when the start failed
  HANDLE thread;   // kept only for a suspended start, for the caller to resume
  DWORD error;
};

// CreateProcessW of program with command_line, inheriting handles; the process
// handle is the caller's.
inline Started start(const std::wstring& program, std::wstring command_line, DWORD flags = 0,
                     const wchar_t* environment = nullptr, STARTUPINFOW* startup = nullptr) {
  STARTUPINFOW plain{};
  plain.cb = sizeof plain;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, flags,
                      const_cast<wchar_t*>(environment), nullptr,
                      startup != nullptr ? startup : &plain, &info)) {
    return {nullptr, nullptr, GetLastError()};
  }
  if ((flags & CREATE_SUSPENDED) == 0) {
    CloseHandle(info.hThread);
    info.hThread = nullptr;
  }
  return {info.hProcess, info.hThread, 0};
}

// Waits for the process, closes its handle and gives its exit code.
inline DWORD finish(HANDLE process) {
  DWORD code = 0xFFFFFFFF;
  WaitForSingleObject(process, INFINITE);
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  return code;
}

}  // namespace quorvel::test_support
