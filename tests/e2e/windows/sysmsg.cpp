// Writes the system's message for an error code, as FormatMessageW gives it
// in this prefix and locale, so that tests know the text to expect.
//   sysmsg <code> <output path>      output: "message <hex>" or "error <n>"
#include <windows.h>

#include <cwchar>
#include <string>

#include "report.hpp"
#include "report_format.hpp"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  const DWORD code = static_cast<DWORD>(std::wcstoul(argv[1], nullptr, 0));
  wchar_t buffer[2048];
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, buffer, 2048, nullptr);
  const std::string out = length == 0 ? "error " + std::to_string(GetLastError()) + "\n"
                                      : quorvel::test_support::text_line(
                                            "message", std::wstring(buffer, length));
  return e2e::write_file(argv[2], out) ? 0 : 2;
}
