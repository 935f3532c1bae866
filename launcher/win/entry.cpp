// The launcher's entry point. There is no C runtime start-up: the run reads
// everything it needs from the system itself and ends the process.
#include <windows.h>

#include "system.hpp"

extern "C" [[noreturn]] void launcher_entry() {
  ExitProcess(quorvel::launcher_run(quorvel::win::launcher_system()));
}
