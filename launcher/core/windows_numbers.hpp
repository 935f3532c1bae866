// The Windows numbers that the portable code needs. They are copied here so
// that the core builds and is tested without <windows.h>; the Windows edge
// checks every one against its <windows.h> name when it is compiled.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvel {

// The standard streams, as GetStdHandle numbers them.
enum class StdStream : std::int32_t { input = -10, output = -11, error = -12 };

inline constexpr std::uint32_t kStartfUseStdHandles = 0x100;       // STARTF_USESTDHANDLES
inline constexpr std::uint32_t kCreateUnicodeEnvironment = 0x400;  // CREATE_UNICODE_ENVIRONMENT

inline constexpr std::uint32_t kFormatMessageIgnoreInserts = 0x200;  // FORMAT_MESSAGE_IGNORE_INSERTS
inline constexpr std::uint32_t kFormatMessageFromHmodule = 0x800;    // FORMAT_MESSAGE_FROM_HMODULE
inline constexpr std::uint32_t kFormatMessageFromSystem = 0x1000;    // FORMAT_MESSAGE_FROM_SYSTEM
// Marks an error code that carries an NT status, whose message lives in ntdll.
inline constexpr std::uint32_t kFacilityNtBit = 0x10000000;  // FACILITY_NT_BIT

inline constexpr std::size_t kMaxPath = 260;  // MAX_PATH

inline constexpr std::int32_t kStatusPending = 0x103;  // STATUS_PENDING
inline constexpr std::uint32_t kCodePageUtf8 = 65001;  // CP_UTF8

inline constexpr std::uint32_t kErrorInvalidHandle = 6;        // ERROR_INVALID_HANDLE
inline constexpr std::uint32_t kErrorNotEnoughMemory = 8;      // ERROR_NOT_ENOUGH_MEMORY
inline constexpr std::uint32_t kErrorInsufficientBuffer = 122;  // ERROR_INSUFFICIENT_BUFFER
inline constexpr std::uint32_t kErrorBadExeFormat = 193;       // ERROR_BAD_EXE_FORMAT

}  // namespace quorvel
