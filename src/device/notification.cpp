/*
 * Decodes notification reports into the Notification variant and filters them by connection tag.
 * Byte 1 must be kTrailer, byte 2 carries the tag, byte 3 the event code, and bytes 4 to 7 its
 * values.
 */
#include "device/notification.h"

namespace vexmo::device {

std::optional<Notification> parseNotification(std::span<const std::uint8_t> report) {
  // The length check makes indices up to 7 valid for every event.
  if (report.size() < 8 || report[1] != kTrailer) return std::nullopt;
  const std::uint8_t tag = report[2];
  switch (report[3]) {
    case kEventProfile:
      return ProfileSwitched{tag, report[4]};
    case kEventDpiLevel: {
      DpiLevelSwitched event{tag, report[4], std::nullopt, std::nullopt};
      // X and Y stay empty unless byte 5 is kDpiValuesFollow.
      if (report[5] == kDpiValuesFollow) {
        event.x = report[6];
        event.y = report[7];
      }
      return event;
    }
    case kEventDpiWheel:
      return DpiWheelState{tag, report[4], report[5], report[6], report[7]};
    case kEventTilt:
      // Byte 4 is read as signed: 0xFF becomes -1, one step left.
      return TiltStep{tag, static_cast<std::int8_t>(report[4])};
    default:
      return std::nullopt;
  }
}

bool notificationApplies(const Notification& event, std::uint8_t connectionTag) {
  if (std::holds_alternative<TiltStep>(event)) return true;
  // Every alternative has a `tag` field, so one generic lambda compares them all.
  return std::visit([&](const auto& e) { return e.tag == connectionTag; }, event);
}

}  // namespace vexmo::device
