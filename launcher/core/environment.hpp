// The child's environment: the launcher's variables, read once, merged and
// ordered by the case-blind name comparison, less the removed names, and
// written anew as the block that CreateProcessW takes.
#pragma once

#include <map>
#include <vector>

#include "text.hpp"

namespace quorvel {

// Orders two variable names: negative, zero (equal) or positive. On Windows it
// is CompareStringOrdinal ignoring case.
using NameCompare = int (*)(View16 a, View16 b);

// The comparison away from Windows: ASCII letters folded to upper case, then
// unit by unit; a prefix comes first.
int ascii_fold_compare(View16 a, View16 b);

struct NameLess {
  NameCompare compare;
  bool operator()(const Text16& a, const Text16& b) const { return compare(a, b) < 0; }
};

using EnvironmentMap = std::map<Text16, Text16, NameLess>;

// Reads a NUL-ended environment block (as GetEnvironmentStringsW gives it; a
// null block is empty), then deletes the removed names.
EnvironmentMap capture_environment(const char16_t* block, const std::vector<Text16>& removed,
                                   NameCompare compare);

// Writes the block for CreateProcessW with CREATE_UNICODE_ENVIRONMENT; every
// NUL, the closing one included, is part of the text. Consumes the map.
Text16 build_environment_block(EnvironmentMap&& map);

}  // namespace quorvel
