/*
 * Pure helpers over the function and position tables: they turn button registers into settings and
 * labels, find the position that must keep the left click, and encode the report register, DPI
 * texts and profile-name slots, without touching the mouse.
 */
#include "settings/settings_model.h"

#include <algorithm>

#include "i18n/utf.h"

namespace vexmo::settings {

// Starts after Default, whose code -2 never matches; the first entry with the code wins.
std::optional<int> functionIndexOfCode(std::uint16_t code) {
  for (std::size_t i = kDisableListIndex; i < kFunctionTable.size(); ++i) {
    if (kFunctionTable[i].code == code) return static_cast<int>(i);
  }
  return std::nullopt;
}

ButtonSetting buttonFromMouse(std::uint8_t status, std::uint16_t code) {
  // Without kAssigned the code is dropped: status 0 with code 0x1234 gives kNoCode.
  if ((status & kAssigned) == 0) return {status, kNoCode};
  return {status, code};
}

ButtonSetting assignFunction(int position, int listIndex) {
  const FunctionEntry& entry = kFunctionTable.at(static_cast<std::size_t>(listIndex));
  const auto& natural = kPositions.at(static_cast<std::size_t>(position)).naturalCode;
  // Default, or the position's natural function, returns the empty setting: position 1 with list
  // index 3 (0xFF22) gives {}, while position 5 with that index gives {kAssigned, 0xFF22}.
  if (entry.code == kDefaultEntryCode || (natural && *natural == entry.code)) return {};
  return {kAssigned, static_cast<std::uint16_t>(entry.code)};
}

std::string buttonLabel(int position, ButtonSetting setting, std::span<const MacroName> macros,
                        const Texts& texts) {
  if (setting.assigned()) {
    // A code that is no built-in function is taken as a macro start address; an address with no
    // macro gives an empty label.
    if (auto index = functionIndexOfCode(setting.code)) return texts.functionName(*index);
    const auto macro = std::find_if(macros.begin(), macros.end(),
                                    [&](const MacroName& m) { return m.start == setting.code; });
    return macro != macros.end() ? macro->name : std::string();
  }
  const auto& unassigned = kPositions.at(static_cast<std::size_t>(position)).unassignedFunction;
  return unassigned ? texts.functionName(*unassigned) : texts.positionName(position);
}

std::optional<int> leftClickGuard(std::span<const ButtonSetting, kPositionCount> buttons) {
  int count = 0;
  int holder = -1;
  for (int p = 0; p < kPositionCount; ++p) {
    const ButtonSetting& b = buttons[static_cast<std::size_t>(p)];
    // Position 0 keeps the click when unassigned (status 0) or set to left click; other positions
    // only when assigned that code.
    const bool keeps = p == 0 ? (b.status == 0 || b.code == kLeftClickCode)
                              : (b.assigned() && b.code == kLeftClickCode);
    if (keeps) {
      ++count;
      holder = p;
    }
  }
  // With position 0 set to Copy and position 5 to left click, 5 is returned; with no keeper or
  // with two, nothing.
  if (count == 1) return holder;
  return std::nullopt;
}

int defaultDpiSteps(int level, int dpiStep) {
  const int base = dpiStep == 90 ? 5 : 4;
  // Level 2 with a 100-DPI step gives 4 << 2 = 16.
  return base << level;
}

std::string dpiXText(int steps, int dpiStep) {
  return "X:" + std::to_string(steps * dpiStep);
}
std::string dpiYText(int steps, int dpiStep) {
  return "Y:" + std::to_string(steps * dpiStep);
}

ReportConfig decodeReportConfig(std::uint8_t value) {
  ReportConfig config;
  config.interval = value & 0x0F;
  // The low nibble is the interval and bits 4-6 the angle snap: 0x62 gives interval 2, snap 6.
  if (config.interval == 0) config.interval = 1;
  config.angleSnap = (value >> 4) & 0x07;
  return config;
}

std::uint8_t encodeReportConfig(int angleSnap, int interval, bool angleSnapSupported) {
  const int angle = angleSnapSupported ? (angleSnap & 0x07) : 0;
  return static_cast<std::uint8_t>(angle * 16 + (interval & 0x0F));
}

int reportRateHz(int interval) {
  // Interval 2 gives 500 Hz; intervals below 1 count as 1.
  return 1000 / std::max(interval, 1);
}

std::string reportRateText(int interval) {
  return std::to_string(reportRateHz(interval)) + "   Hz";
}

std::uint16_t profileNameAddress(int profile) {
  // Slots lie 12 bytes apart: profile 4's starts at 0xFFB5 + 48 = 0xFFE5.
  return static_cast<std::uint16_t>(kProfileNameBase + kProfileNameSpacing * profile);
}

std::string decodeProfileName(std::span<const std::uint8_t, kProfileNameReadBytes> bytes) {
  if (bytes[0] == 0xFF && bytes[1] == 0xFF) return {};
  std::u16string units;
  for (int i = 0; i < kProfileNameUnits; ++i) {
    const auto unit = static_cast<char16_t>(bytes[static_cast<std::size_t>(2 * i)] |
                                            (bytes[static_cast<std::size_t>(2 * i + 1)] << 8));
    if (unit == 0 || unit == 0xFFFF) break;  // terminator, or erased memory
    units.push_back(unit);
  }
  return i18n::utf16ToUtf8(units);
}

int profileNameLimit(int profile) {
  // Profiles 0 to 3 get 12 / 2 − 1 = 5 units, and profile 4 gets 7.
  return profile == kProfileCount - 1 ? kProfileNameUnits : kProfileNameSpacing / 2 - 1;
}

std::vector<std::uint8_t> encodeProfileName(int profile, std::string_view name) {
  const std::u16string units = i18n::utf8ToUtf16(limitProfileName(profile, name));
  const std::size_t size =
      profile == kProfileCount - 1 ? 2 * kProfileNameUnits : kProfileNameSpacing;
  // Zero-filled, so five units in a 12-byte slot leave a zero terminator; the last slot's seven
  // units fill all 14 bytes.
  std::vector<std::uint8_t> bytes(size, 0);
  for (std::size_t i = 0; i < units.size(); ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(units[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(units[i] >> 8);
  }
  return bytes;
}

std::string limitProfileName(int profile, std::string_view name) {
  return i18n::truncateToUtf16Units(name, static_cast<std::size_t>(profileNameLimit(profile)));
}

std::string profileDisplayName(int profile, const std::string& name, const Texts& texts) {
  return name.empty() ? texts.defaultProfileName(profile) : name;
}

}  // namespace vexmo::settings
