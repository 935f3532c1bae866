// The launcher run: from the launcher's own location to the child's exit code.
#pragma once

#include <cstdint>

#include "child.hpp"
#include "error_text.hpp"
#include "stderr_writer.hpp"
#include "system_query.hpp"

namespace quorvel {

// How far a run has come: memory that runs out is reported with the failure
// line of the stage it ran out in.
enum class RunStage : std::uint8_t {
  path,   // forming the runtime path from the executable path
  start,  // everything after it
};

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
  // Told when the run leaves the path stage; a run begins in it.
  virtual void enter_stage(RunStage stage) = 0;

 protected:
  ~LauncherApi() = default;
};

// The exit status of the run; the entry point ends the process with it.
std::uint32_t launcher_run(LauncherApi& api);

// The failure line of a run whose memory ran out in the given stage, with the
// error text of ERROR_NOT_ENOUGH_MEMORY. It needs no heap allocation.
void print_out_of_memory(LauncherApi& api, RunStage stage);

}  // namespace quorvel
