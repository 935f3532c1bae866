// The launcher run: from the launcher's own location to the child's exit code.
#pragma once

#include <cstdint>

#include "child.hpp"
#include "error_text.hpp"
#include "stderr_writer.hpp"
#include "system_query.hpp"

namespace quorvel {

// Everything the run reaches outside itself.
class LauncherApi {
 public:
  // GetModuleFileNameW of the executable, with the last error cleared first.
  virtual QueryAnswer module_file_name(char16_t* buffer, std::uint32_t size) = 0;
  virtual const char16_t* command_line() = 0;  // GetCommandLineW
  virtual ProcessApi& process() = 0;
  virtual MessageApi& messages() = 0;
  virtual ConsoleApi& console() = 0;
  virtual StderrWriter& writer() = 0;

 protected:
  ~LauncherApi() = default;
};

// The exit status of the run; the entry point ends the process with it.
std::uint32_t launcher_run(LauncherApi& api);

// Writes "Failed to start Python process: " and the error text, part by part,
// with no heap allocation.
void print_start_failure(LauncherApi& api, const Error& error);

}  // namespace quorvel
