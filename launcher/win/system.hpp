// The launcher's view of Windows: the real system calls behind the core's
// seams. Only the files in this folder include <windows.h>.
#pragma once

#include "run.hpp"

namespace quorvel::win {

// The one instance of the process; constant-initialized, so it exists before
// the entry point runs and needs no destructor.
LauncherApi& launcher_system();

// Ends the process with a failure line when memory runs out.
[[noreturn]] void fail_out_of_memory();

}  // namespace quorvel::win
