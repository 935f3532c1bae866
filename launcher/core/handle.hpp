// A system handle as the portable code carries it; the Windows edge converts
// it to HANDLE.
#pragma once

#include <cstdint>

namespace quorvel {

using Handle = std::uintptr_t;
inline constexpr Handle kNullHandle = 0;
inline constexpr Handle kInvalidHandle = ~Handle{0};  // INVALID_HANDLE_VALUE

}  // namespace quorvel
