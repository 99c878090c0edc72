// The settings of one mouse: the function and position tables, button labels
// and assignment rules, the left-click guard, DPI defaults, the report
// register and wheel-rate encodings, the memory map and the profile-name
// slots. Pure functions and constants; the cache lives in settings_cache.h.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device/commands.h"
#include "device/families.h"
#include "device/gmlib.h"
#include "settings/texts.h"

namespace vexmo::settings {

inline constexpr int kProfileCount = 5;
inline constexpr int kPositionCount = 11;
inline constexpr int kDpiLevelCount = 4;
// Button ids run 0 to 11 in the mouse; a reset clears all twelve.
inline constexpr int kButtonIdCount = 12;

// ---- Button function codes ---------------------------------------------

inline constexpr std::uint16_t kNoCode = 0xFFFF;  // recorded for an unassigned button
inline constexpr std::uint16_t kDisableCode = 0xFF00;
inline constexpr std::uint16_t kLeftClickCode = 0xFF1E;
inline constexpr std::uint8_t kAssigned = 0x80;  // status bit: the button carries its code

struct FunctionEntry {
  int code;  // -2 for "Default", which is never sent
  std::string_view defaultName;
};

inline constexpr int kDefaultEntryCode = -2;
inline constexpr int kDefaultListIndex = 0;
inline constexpr int kDisableListIndex = 1;
// The button page's function list shows the entries from this index on.
inline constexpr int kFirstListedFunction = 2;

inline constexpr std::array<FunctionEntry, 30> kFunctionTable{{
    {kDefaultEntryCode, "Default"},
    {0xFF00, "Disable"},
    {0xFF1E, "Left click"},
    {0xFF22, "Right click"},
    {0xFF26, "Wheel click"},
    {0xFF2E, "Forward"},
    {0xFF2A, "Backward"},
    {0xFF3E, "Cut"},
    {0xFF32, "Copy"},
    {0xFF38, "Paste"},
    {0xFF44, "Web browser"},
    {0xFF4A, "My computer"},
    {0xFF50, "Email reader"},
    {0xFF56, "Calculator"},
    {0xFF5C, "Media player"},
    {0xFF68, "Mute"},
    {0xFF6E, "Volume +"},
    {0xFF74, "Volume -"},
    {0xFF02, "Adjust lift"},
    {0xFF0A, "Lock X-axis"},
    {0xFF0C, "Lock Y-axis"},
    {0xFF0E, "Speedup 2x"},
    {0xFF10, "Speedup 3x"},
    {0xFF12, "Speedup 4x"},
    {0xFF14, "Speedup 5x"},
    {0xFF16, "Speedup 6x"},
    {0xFF18, "Speedup 7x"},
    {0xFF1A, "Speedup 8x"},
    {0xFF1C, "Speedup 9x"},
    {0xFFCA, "Show/Hide LED"},
}};

// List index of the built-in function with `code`, or nothing (a macro).
std::optional<int> functionIndexOfCode(std::uint16_t code);

// ---- Button positions ---------------------------------------------------

struct ButtonPosition {
  std::string_view defaultName;  // "button_cap_str%d"
  std::uint8_t buttonId;         // used by the register commands
  // List index of the function whose name labels an unassigned button, or
  // nothing when the position name is shown.
  std::optional<int> unassignedFunction;
  // The function the button performs by itself (positions 0 to 4).
  std::optional<std::uint16_t> naturalCode;
};

inline constexpr std::array<ButtonPosition, kPositionCount> kPositions{{
    {"Left click", 0, 2, 0xFF1E},
    {"Right click", 1, 3, 0xFF22},
    {"Wheel click", 2, 4, 0xFF26},
    {"Forward", 4, 5, 0xFF2E},
    {"Backward", 3, 6, 0xFF2A},
    {"Vexmo Button 1", 5, kDisableListIndex, std::nullopt},
    {"Vexmo Button 2", 10, kDisableListIndex, std::nullopt},
    {"Tilt left", 6, std::nullopt, std::nullopt},
    {"Tilt right", 7, std::nullopt, std::nullopt},
    {"Scroll up", 8, std::nullopt, std::nullopt},
    {"Scroll down", 9, std::nullopt, std::nullopt},
}};

// One button's setting: with kAssigned set in `status` the button carries
// `code`; otherwise it keeps its built-in behaviour and `code` is kNoCode.
using ButtonSetting = device::ButtonSetting;

// A setting as read from the mouse: the code of an unassigned button is
// recorded as kNoCode whatever the mouse returned.
ButtonSetting buttonFromMouse(std::uint8_t status, std::uint16_t code);

// The setting stored when the user picks function-table entry `listIndex`
// for `position`: "Default", and for positions 0 to 4 their natural
// function, return the button to its built-in behaviour.
ButtonSetting assignFunction(int position, int listIndex);

// A macro's start address and name, enough to label the buttons that play it.
struct MacroName {
  std::uint16_t start;
  std::string name;
};

// The label shown for a button of the shown profile.
std::string buttonLabel(int position, ButtonSetting setting, std::span<const MacroName> macros,
                        const Texts& texts);

// The position whose element must be disabled because it is the only one of
// the profile that keeps the left click, or nothing.
std::optional<int> leftClickGuard(std::span<const ButtonSetting, kPositionCount> buttons);

// ---- DPI ------------------------------------------------------------------

inline constexpr int kDefaultDpiStep = 100;
inline constexpr int kDefaultDpiIndex = 2;

// The reset's value of `level` in steps: 4, 8, 16, 32, or 5, 10, 20, 40 when
// a step is 90 DPI.
int defaultDpiSteps(int level, int dpiStep);

// A Y value of 0 from the mouse means Y equals X.
inline int dpiYFromMouse(int x, int y) {
  return y == 0 ? x : y;
}

std::string dpiXText(int steps, int dpiStep);  // "X:%d" with the DPI
std::string dpiYText(int steps, int dpiStep);  // "Y:%d"

// ---- Report register 0x0B -------------------------------------------------

inline constexpr int kDefaultReportInterval = 2;
inline constexpr int kAngleSnapOn = 6;

struct ReportConfig {
  int interval = kDefaultReportInterval;  // 1 to 8 ms
  int angleSnap = 0;                      // bits 4-6
};

// Decodes the register; an interval of 0 is taken as 1.
ReportConfig decodeReportConfig(std::uint8_t value);
// angleSnap × 16 + interval; the angle part is 0 when the mouse has no
// angle snapping.
std::uint8_t encodeReportConfig(int angleSnap, int interval, bool angleSnapSupported);
// 1000 / interval, and its text "%d   Hz".
int reportRateHz(int interval);
std::string reportRateText(int interval);

// ---- Wheel rate -------------------------------------------------------------

inline constexpr int kDefaultWheelRate = 1;
inline constexpr int kMinWheelRate = 1;
inline constexpr int kMaxWheelRate = 9;

// Whether the family of a family key has a wheel rate (the family table says).
using device::hasWheelRate;

// ---- Memory map -------------------------------------------------------------

inline constexpr std::uint16_t kMacroDirectoryStart = 0x0000;
inline constexpr std::uint16_t kMacroDirectorySize = 0x0800;
inline constexpr std::uint16_t kMacroAreaStart = 0x0800;
inline constexpr std::uint16_t kDefaultMacroEnd = 0x1F00;
inline constexpr std::uint8_t kMarkerByte = 0x12;  // at the macro end and after the device id
inline constexpr std::uint16_t kProfileNameBase = 0xFFB5;
inline constexpr std::uint16_t kProfileNameSpacing = 12;
using device::kDeviceIdAddress;
using device::kDeviceIdMarkerAddress;
// The last bytes of the memory hold the device id and its marker.
inline constexpr int kDeviceIdBytes = 4;

// ---- Profile names ------------------------------------------------------------

// A name slot is read as 16 bytes and holds up to 7 UTF-16 code units.
inline constexpr int kProfileNameReadBytes = 16;
inline constexpr int kProfileNameUnits = 7;

std::uint16_t profileNameAddress(int profile);

// Decodes the 16 bytes read from a name slot: empty when the first two bytes
// are both 0xFF, otherwise up to 7 code units, ending at the first zero unit
// or at erased memory (a 0xFFFF unit).
std::string decodeProfileName(std::span<const std::uint8_t, kProfileNameReadBytes> bytes);

// How many UTF-16 code units a name of `profile` may have. Slots stand 12
// bytes apart, so the names of profiles 1 to 4 keep 5 code units and a zero
// terminator inside their own 12 bytes; the last slot has 14 bytes of its own
// and keeps 7 code units.
int profileNameLimit(int profile);

// The bytes written for a new name of `profile`: the name cut to
// profileNameLimit() code units (never inside a surrogate pair), zero-filled
// to the slot's own length (12 bytes, or 14 for the last profile). Writing
// them never touches the following slot.
std::vector<std::uint8_t> encodeProfileName(int profile, std::string_view name);

// The name as an editor must keep it: cut to profileNameLimit() code units.
std::string limitProfileName(int profile, std::string_view name);

// The text shown for a profile: its name, or the default when it is empty.
std::string profileDisplayName(int profile, const std::string& name, const Texts& texts);

}  // namespace vexmo::settings
