// The run-time error numbers the PC's services and the run-time raise, as the report prints
// them. The file service maps the operating system's failures to these (pc/files.cpp).
#pragma once

#include <cstdint>

namespace korvanel::pc::error {

inline constexpr std::uint8_t kIllegalFunctionCall = 5;  // an argument out of its range
inline constexpr std::uint8_t kOverflow = 6;
inline constexpr std::uint8_t kDeviceFault = 25;  // a write fault: the disk is full
inline constexpr std::uint8_t kFileNotFound = 53;
inline constexpr std::uint8_t kBadFileMode = 54;  // the file cannot be used as asked
inline constexpr std::uint8_t kDeviceIoError = 57;
inline constexpr std::uint8_t kTooManyFiles = 67;
inline constexpr std::uint8_t kDeviceUnavailable = 68;
inline constexpr std::uint8_t kPermissionDenied = 70;
inline constexpr std::uint8_t kDiskNotReady = 71;
inline constexpr std::uint8_t kDiskMediaError = 72;
inline constexpr std::uint8_t kPathFileAccessError = 75;
inline constexpr std::uint8_t kPathNotFound = 76;

}  // namespace korvanel::pc::error
