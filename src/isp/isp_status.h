// The status codes of the ISP library: 0 while all is well, otherwise the
// reason the last configuration call or programming run stopped.
#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>

namespace vexmo::isp {

enum class IspStatus : std::uint16_t {
  kOk = 0,
  kBadPassword = 1,
  kNoVendorId = 2,
  kNoProductId = 3,
  kUnknownChip = 4,
  kNoImage = 5,
  kImageNotForChip = 6,
  kNoDevice = 7,
  kEntryFailed = 8,
  kOtherLoader = 9,
  kVersionFailed = 10,
  kWrongLoaderId = 11,
  kImageIdMismatch = 12,
  kBadVersionByte = 13,
  kPasswordRejected = 14,
  kEncryptionFailed = 16,
  kEraseNotSent = 17,
  kEraseFailed = 18,
  kNotBlank = 19,
  kProgramRejected = 20,
  kBlockFailed = 21,
  kCodeOptionFailed = 22,
  kCodeOptionMismatch = 23,
  kCodeOptionLocked = 24,
  kChecksumFailed = 25,
  kChecksumMismatch = 26,
  kReturnFailed = 27,
};

// A short English description, for command-line tools and logs.
std::string_view describe(IspStatus status);

inline std::ostream& operator<<(std::ostream& out, IspStatus status) {
  return out << static_cast<unsigned>(status) << " (" << describe(status) << ')';
}

}  // namespace vexmo::isp
