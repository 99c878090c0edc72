/*
 * Maps each ISP status code to a short English sentence for command-line tools and logs. The
 * header's stream operator prints the number and then this sentence in parentheses, so every
 * logged status carries both forms.
 */
#include "isp/isp_status.h"

namespace vexmo::isp {

std::string_view describe(IspStatus status) {
  // Each case returns a string literal, so the returned view stays valid for the whole run of the
  // program and a caller may keep it without copying.
  switch (status) {
    case IspStatus::kOk:
      return "no error";
    case IspStatus::kBadPassword:
      return "the ISP password is not 8 digits";
    case IspStatus::kNoVendorId:
      return "no vendor id";
    case IspStatus::kNoProductId:
      return "no product id";
    case IspStatus::kUnknownChip:
      return "unknown chip";
    case IspStatus::kNoImage:
      return "no firmware image";
    case IspStatus::kImageNotForChip:
      return "the firmware image is not for this chip";
    case IspStatus::kNoDevice:
      return "no device found";
    case IspStatus::kEntryFailed:
      return "the loader could not be entered";
    case IspStatus::kOtherLoader:
      return "the device runs a different loader";
    case IspStatus::kVersionFailed:
      return "the loader version could not be read";
    case IspStatus::kWrongLoaderId:
      return "the loader is not for this chip";
    case IspStatus::kImageIdMismatch:
      return "the firmware image does not match the loader";
    case IspStatus::kBadVersionByte:
      return "unsupported loader version";
    case IspStatus::kPasswordRejected:
      return "the ISP password was rejected";
    case IspStatus::kEncryptionFailed:
      return "the encryption setting was rejected";
    case IspStatus::kEraseNotSent:
      return "the erase command could not be sent";
    case IspStatus::kEraseFailed:
      return "erasing failed";
    case IspStatus::kNotBlank:
      return "the flash is not blank after erasing";
    case IspStatus::kProgramRejected:
      return "programming was not enabled";
    case IspStatus::kBlockFailed:
      return "a code block could not be sent";
    case IspStatus::kCodeOptionFailed:
      return "the code option could not be read or written";
    case IspStatus::kCodeOptionMismatch:
      return "the code option read back differs from the image";
    case IspStatus::kCodeOptionLocked:
      return "the code option is locked and was left unchanged";
    case IspStatus::kChecksumFailed:
      return "the checksum could not be read";
    case IspStatus::kChecksumMismatch:
      return "the checksum differs from the image";
    case IspStatus::kReturnFailed:
      return "the device could not be returned to user mode";
  }
  // Reached only by a value outside the enumerators, such as one cast from a raw number. For
  // example 15 has no enumerator, so operator<< prints it as "15 (unknown status)".
  return "unknown status";
}

}  // namespace vexmo::isp
