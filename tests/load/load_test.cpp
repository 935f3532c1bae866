// Many launchers at once: COUNT copies of quorvel.exe are created suspended
// and then let go together, each with STANDIN_EXIT set to its own index and
// its standard error in a file of its own. Every launcher must end with its
// own child's code and write nothing. Wine now and then fails a process start
// under such load (system error 1359); a case is started again only when its
// launcher reported exactly that error, and nothing else is excused.
//
//   load_test DELIVERY WORK_FOLDER [COUNT [ATTEMPTS]]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "delivery.hpp"

namespace test_support = quorvel::test_support;

namespace {

struct Case {
  int index = 0;
  HANDLE process = nullptr;
  HANDLE thread = nullptr;
  HANDLE error_file = INVALID_HANDLE_VALUE;
  DWORD exit_code = 0;
  std::string error_text;
};

// The caller's environment with STANDIN_EXIT set to index.
std::wstring environment_for(int index) {
  std::wstring block;
  wchar_t* strings = GetEnvironmentStringsW();
  for (const wchar_t* entry = strings; *entry != 0; entry += std::wcslen(entry) + 1) {
    if (_wcsnicmp(entry, L"STANDIN_", 8) == 0) continue;
    block.append(entry).push_back(L'\0');
  }
  FreeEnvironmentStringsW(strings);
  block.append(L"STANDIN_EXIT=" + std::to_wstring(index)).push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

std::string read_all(HANDLE file) {
  std::string text;
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) text.append(chunk, got);
  return text;
}

// Exactly the launcher's failure line for system error 1359, and exit code 1.
bool is_wine_start_failure(const Case& c) {
  static const std::string prefix = "Failed to start Python process: ";
  static const std::string suffix = " (os error 1359)\n";
  const std::string& t = c.error_text;
  return c.exit_code == 1 && t.size() > prefix.size() + suffix.size() &&
         t.compare(0, prefix.size(), prefix) == 0 &&
         t.compare(t.size() - suffix.size(), suffix.size(), suffix) == 0 &&
         t.find('\n') == t.size() - 1;
}

// Creates every case suspended, lets them all go, and collects each one's
// exit code and standard error. False when a launcher could not be created.
bool run_at_once(const test_support::Delivery& delivery, const std::wstring& work, HANDLE null_output,
                 const std::vector<Case*>& cases) {
  SECURITY_ATTRIBUTES not_inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
  bool created = true;
  for (Case* c : cases) {
    const std::wstring path = work + L"\\stderr-" + std::to_wstring(c->index) + L".txt";
    c->error_file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, &not_inherited, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (c->error_file == INVALID_HANDLE_VALUE) {
      std::fprintf(stderr, "cannot create %ls: system error %lu\n", path.c_str(), GetLastError());
      created = false;
      break;
    }
    // Only this case's file may reach this case's launcher.
    SetHandleInformation(c->error_file, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = null_output;
    startup.hStdError = c->error_file;
    const std::wstring environment = environment_for(c->index);
    const test_support::Started started =
        test_support::start(delivery.launcher, test_support::quoted(delivery.launcher) + L" load",
                     CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT, environment.c_str(), &startup);
    SetHandleInformation(c->error_file, HANDLE_FLAG_INHERIT, 0);
    if (started.process == nullptr) {
      std::fprintf(stderr, "cannot create launcher %d: system error %lu\n", c->index, started.error);
      created = false;
      break;
    }
    c->process = started.process;
    c->thread = started.thread;
  }
  for (Case* c : cases) {
    if (c->thread == nullptr) continue;
    ResumeThread(c->thread);
    CloseHandle(c->thread);
    c->thread = nullptr;
  }
  for (Case* c : cases) {
    if (c->process != nullptr) {
      c->exit_code = test_support::finish(c->process);
      c->process = nullptr;
    }
    if (c->error_file != INVALID_HANDLE_VALUE) {
      c->error_text = read_all(c->error_file);
      CloseHandle(c->error_file);
      c->error_file = INVALID_HANDLE_VALUE;
    }
  }
  return created;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: load_test DELIVERY WORK_FOLDER [COUNT [ATTEMPTS]]\n");
    return 2;
  }
  const test_support::Delivery delivery(argv[1]);
  const std::wstring work = argv[2];
  const int count = argc > 3 ? _wtoi(argv[3]) : 200;
  const int attempts = argc > 4 ? _wtoi(argv[4]) : 3;
  CreateDirectoryW(work.c_str(), nullptr);

  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE null_output = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         &inherited, OPEN_EXISTING, 0, nullptr);

  std::vector<Case> cases(static_cast<std::size_t>(count));
  std::vector<Case*> pending;
  for (int i = 0; i < count; ++i) {
    cases[static_cast<std::size_t>(i)].index = i;
    pending.push_back(&cases[static_cast<std::size_t>(i)]);
  }

  int retried = 0;
  int failed = 0;
  const ULONGLONG begin = GetTickCount64();
  for (int attempt = 1; attempt <= attempts && !pending.empty(); ++attempt) {
    if (!run_at_once(delivery, work, null_output, pending)) return 1;
    std::vector<Case*> again;
    for (Case* c : pending) {
      if (c->exit_code == static_cast<DWORD>(c->index) && c->error_text.empty()) continue;
      if (is_wine_start_failure(*c) && attempt < attempts) {
        again.push_back(c);
        continue;
      }
      ++failed;
      std::printf("case %d: exit code %lu, standard error: \"%s\"\n", c->index, c->exit_code,
                  c->error_text.c_str());
    }
    retried += static_cast<int>(again.size());
    pending = again;
  }
  const double seconds = static_cast<double>(GetTickCount64() - begin) / 1000.0;

  std::printf("%d launchers at once: %d ended with their own child's code, %d failed, "
              "%d started again after system error 1359 (%.1f s)\n",
              count, count - failed, failed, retried, seconds);
  return failed == 0 ? 0 : 1;
}
