// The wire protocol of the SN8F22xx in-system-programming loader: 8-byte
// report bodies carried in 9-byte feature reports with report id 0. Shared by
// the programming library and the emulated loader.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vexmo::isp {

// Report body length (the feature report adds the report id in front).
inline constexpr std::size_t kBodySize = 8;
inline constexpr std::size_t kReportSize = kBodySize + 1;
using Body = std::array<std::uint8_t, kBodySize>;

// Command requests: code, 0xAA, 0x55, sub-index, four argument bytes. A reply
// echoes the first four bytes; bytes 4..7 are the status or the data.
inline constexpr std::uint8_t kFrameMark1 = 0xAA;
inline constexpr std::uint8_t kFrameMark2 = 0x55;
inline constexpr std::uint8_t kAccepted = 0xFA;

namespace cmd {
inline constexpr std::uint8_t kGetFirmwareVersion = 0x01;
inline constexpr std::uint8_t kComparePassword = 0x02;
inline constexpr std::uint8_t kSetEncryption = 0x03;
inline constexpr std::uint8_t kEnableErase = 0x04;
inline constexpr std::uint8_t kEnableProgram = 0x05;
inline constexpr std::uint8_t kGetCheckSum = 0x06;
inline constexpr std::uint8_t kReturnUserMode = 0x07;
inline constexpr std::uint8_t kSetCodeOption = 0x08;
inline constexpr std::uint8_t kGetCodeOption = 0x09;
}  // namespace cmd

// The entry code that switches a mouse running its normal firmware into the
// loader. Each controller loader has its own; this one opens the emulated
// loader. Replace it here (and only here) for a loader whose code you hold.
inline constexpr Body kEntryCode = {0x5A, 0xA5, 0x49, 0x53, 0x50, 0x21, 0xC3, 0x3C};

// USB ids under which a controller already runs a loader: the first is the
// loader this library talks to (no entry report needed), the second belongs
// to a different loader and is refused.
inline constexpr std::uint16_t kLoaderVendorId = 0x0C45;
inline constexpr std::uint16_t kLoaderProductId = 0x7300;
inline constexpr std::uint16_t kOtherLoaderProductId = 0x7400;

}  // namespace vexmo::isp
