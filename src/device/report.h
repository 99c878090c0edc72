// The 9-byte feature report that carries every request to a mouse and every
// reply from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vexmo::device {

// Byte 0 is the report id (always 0); byte 1 is the command code in a request
// and the status in a reply; bytes 2 to 8 are parameters and results.
inline constexpr std::size_t kReportLength = 9;
using Report = std::array<std::uint8_t, kReportLength>;

// Status bits of byte 1 of a reply.
inline constexpr std::uint8_t kStatusBusy = 0x80;
inline constexpr std::uint8_t kStatusReady = 0x40;

// The byte most commands carry in byte 8 (and the device id marker in memory).
inline constexpr std::uint8_t kTrailer = 0x12;

}  // namespace vexmo::device
