// Windows paths as text: how a path is read (prefix, root, marker, body), its
// parent and the join of a name. Nothing here touches the file system; a path
// is used exactly as the system gave it.
#pragma once

#include <cstddef>
#include <optional>

#include "result.hpp"
#include "system_query.hpp"
#include "text.hpp"

namespace quorvel {

enum class PrefixKind { none, drive, unc, device, extended_drive, extended_unc, extended };

// How a path begins. The head is prefix, root and marker together; the body is
// everything after it.
struct PathHead {
  PrefixKind kind = PrefixKind::none;
  std::size_t prefix_length = 0;
  bool has_root = false;
  bool has_marker = false;
  std::size_t length = 0;  // of the whole head

  bool extended() const {
    return kind == PrefixKind::extended_drive || kind == PrefixKind::extended_unc ||
           kind == PrefixKind::extended;
  }
};

PathHead read_head(View16 path);

// A leading part of path, or none when the path has no parent.
std::optional<View16> parent_of(View16 path);

// The path extended by a plain name (no separator, no prefix); never fails.
Text16 join(View16 base, View16 name);

// The full path of the launcher's executable file, from GetModuleFileNameW
// asked through module_file_name; a view into buffer.
inline Result<View16> own_executable_path(QueryBuffer& buffer, Utf16Query module_file_name) {
  return run_utf16_query(buffer, module_file_name);
}

// The runtime program under the delivery root, the parent of the parent of the
// executable path: none when either parent is missing.
std::optional<Text16> runtime_path_for(View16 executable_path);

}  // namespace quorvel
