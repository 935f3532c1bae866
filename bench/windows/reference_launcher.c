/* The least that a launcher must do, as the yardstick of the launch benchmark:
   its own path, the runtime path two folders up, one CreateProcessW with the
   inherited environment and handles, the wait and the exit code. No C runtime:
   it starts at its own entry point and imports kernel32 alone, so that what it
   costs beyond the floor of one process start is as close to nothing as a
   launcher gets. Its buffers are static, so that no stack probe is needed. */
#include <windows.h>

#define UNITS 32768

static wchar_t own_path[UNITS];
static wchar_t command_line[2 * UNITS + 64];
static STARTUPINFOW startup;
static PROCESS_INFORMATION process;

/* Appends text at index at of a buffer of size units; gives the new end. */
static DWORD append(wchar_t* to, DWORD size, DWORD at, const wchar_t* text) {
  while (*text != 0 && at + 1 < size) to[at++] = *text++;
  to[at] = 0;
  return at;
}

/* Everything after the program name, as GetCommandLineW has it. */
static const wchar_t* arguments_of(const wchar_t* line) {
  int quoted = 0;
  for (; *line != 0; ++line) {
    if (*line == L'"') quoted = !quoted;
    else if ((*line == L' ' || *line == L'\t') && !quoted) break;
  }
  return line;
}

void reference_entry(void) {
  DWORD length = GetModuleFileNameW(NULL, own_path, UNITS);
  if (length == 0 || length == UNITS) ExitProcess(1);
  /* Cut the file name, then the folder: what is left is the delivery root. */
  for (int cuts = 0; cuts < 2; ++cuts) {
    while (length > 0 && own_path[length - 1] != L'\\') --length;
    if (length == 0) ExitProcess(1);
    own_path[--length] = 0;
  }
  append(own_path, UNITS, length, L"\\python\\python.exe");

  const DWORD size = sizeof command_line / sizeof command_line[0];
  DWORD at = append(command_line, size, 0, L"\"");
  at = append(command_line, size, at, own_path);
  at = append(command_line, size, at, L"\" -m quorvel");
  append(command_line, size, at, arguments_of(GetCommandLineW()));

  startup.cb = sizeof startup;
  if (!CreateProcessW(own_path, command_line, NULL, NULL, TRUE, 0, NULL, NULL, &startup,
                      &process)) {
    ExitProcess(1);
  }
  DWORD code = 1;
  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, &code);
  ExitProcess(code);
}
