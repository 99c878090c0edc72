// Notification input reports the mouse sends by itself, decoded into events.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <variant>

#include "device/report.h"

namespace vexmo::device {

// The mouse switched its active profile.
struct ProfileSwitched {
  std::uint8_t tag = 0;
  int profile = 0;
  friend bool operator==(const ProfileSwitched&, const ProfileSwitched&) = default;
};

// The mouse switched its active DPI level; the level's X and Y values come
// along when the report carries them.
struct DpiLevelSwitched {
  std::uint8_t tag = 0;
  int level = 0;
  std::optional<std::uint8_t> x;
  std::optional<std::uint8_t> y;
  friend bool operator==(const DpiLevelSwitched&, const DpiLevelSwitched&) = default;
};

// Active DPI level with its values, and the wheel rate.
struct DpiWheelState {
  std::uint8_t tag = 0;
  int level = 0;
  std::uint8_t x = 0;
  std::uint8_t y = 0;
  std::uint8_t wheelRate = 0;
  friend bool operator==(const DpiWheelState&, const DpiWheelState&) = default;
};

// One tilt step, left (negative) or right (positive).
struct TiltStep {
  std::uint8_t tag = 0;
  int step = 0;
  friend bool operator==(const TiltStep&, const TiltStep&) = default;
};

using Notification = std::variant<ProfileSwitched, DpiLevelSwitched, DpiWheelState, TiltStep>;

// Decodes an input report (report id first). Reports shorter than 8 bytes,
// with byte 1 other than 0x12, or with an unknown event are ignored.
std::optional<Notification> parseNotification(std::span<const std::uint8_t> report);

// Whether an event concerns the program that connected the mouse with
// `connectionTag`: tilt steps always do, the others only with a matching tag.
bool notificationApplies(const Notification& event, std::uint8_t connectionTag);

// Event codes (byte 3 of a notification), and the byte 5 of a DPI level
// switch that announces the X and Y values in bytes 6 and 7.
inline constexpr std::uint8_t kEventProfile = 0x01;
inline constexpr std::uint8_t kEventDpiLevel = 0x02;
inline constexpr std::uint8_t kEventTilt = 0x03;
inline constexpr std::uint8_t kEventDpiWheel = 0x0B;
inline constexpr std::uint8_t kDpiValuesFollow = 0xFA;

}  // namespace vexmo::device
