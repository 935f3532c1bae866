// The two texts that CreateProcessW takes from a child request: the
// application name, naming the file to run, and the child command line, from
// which the child recovers exactly its arguments.
#pragma once

#include <cstdint>
#include <vector>

#include "function_ref.hpp"
#include "result.hpp"
#include "system_query.hpp"
#include "text.hpp"

namespace quorvel {

inline constexpr const char* kNoFileName = "program path has no file name";
inline constexpr const char* kNulInPath = "strings passed to WinAPI cannot contain NULs";
inline constexpr const char* kNulInArgument = "nul byte found in provided data";

// GetFullPathNameW for a NUL-ended name: clears the last error, calls, and
// reports the returned length with GetLastError.
using FullPathQuery =
    FunctionRef<QueryAnswer(const char16_t* name, char16_t* buffer, std::uint32_t size)>;

// The program path as CreateProcessW must be given it (a path of 247 to 259
// units takes its extended-length full form). The text excludes its NUL, which
// c_str() supplies.
Result<Text16> form_application_name(View16 program_path, FullPathQuery full_path);

// Refuses a batch script, which CreateProcessW would hand to the command
// interpreter; fails when the full-path query fails.
Result<void> check_batch_script(const Text16& application_name, FullPathQuery full_path);

// Appends one argument as the child's splitting rules will read it back.
Result<void> quote_argument(View16 argument, Text16& command_line);

// The quoted program path, then each argument after one space. The text
// excludes its NUL, which c_str() and data() supply.
Result<Text16> form_command_line(View16 program_path, const std::vector<Text16>& arguments);

}  // namespace quorvel
