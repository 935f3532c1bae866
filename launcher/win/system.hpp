// The launcher's view of Windows: the real system calls behind the core's
// seams. Only the files in this folder include <windows.h>.
#pragma once

#include "run.hpp"

namespace quorvel::win {

// The one instance of the process; constant-initialized, so it exists before
// the entry point runs and needs no destructor.
LauncherApi& launcher_system();

// Ends the process when memory runs out, with the failure line of the stage
// that the run is in.
[[noreturn]] void fail_out_of_memory();

}  // namespace quorvel::win
