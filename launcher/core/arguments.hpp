// The launcher's own command line, split by the standard Windows rules into
// the program name and the arguments that are handed on.
#pragma once

#include <vector>

#include "function_ref.hpp"
#include "text.hpp"

namespace quorvel {

// Splits a NUL-ended command line into its elements; the first is the program
// name. An absent or empty line gives one element, executable_path().
// Never fails and never gives an empty list.
std::vector<Text16> split_command_line(const char16_t* command_line,
                                       FunctionRef<Text16()> executable_path);

// The arguments after the program name, from one call of get_command_line.
std::vector<Text16> collect_arguments(FunctionRef<const char16_t*()> get_command_line,
                                      FunctionRef<Text16()> executable_path);

}  // namespace quorvel
