#include "platform/input/x11_key_codes.h"

#include <array>
#include <utility>

namespace vexmo::platform {
namespace {

// The X server numbers keys as the kernel does, plus 8.
constexpr int kEvdevOffset = 8;

// Kernel key codes 1 to 88 are the set-1 make codes of the same keys, except
// 84 and 85, which name no key of a PC keyboard.
constexpr bool isPlainSetOneKey(int evdev) {
  return evdev >= 1 && evdev <= 88 && evdev != 84 && evdev != 85;
}

// Keys whose set-1 code carries the E0 prefix: kernel code, make code.
constexpr std::array<std::pair<int, std::uint8_t>, 17> kExtendedKeys{{
    {96, 0x1C},   // keypad Enter
    {97, 0x1D},   // Right Ctrl
    {98, 0x35},   // keypad /
    {99, 0x37},   // Print Screen
    {100, 0x38},  // Right Alt
    {102, 0x47},  // Home
    {103, 0x48},  // Up
    {104, 0x49},  // Page Up
    {105, 0x4B},  // Left
    {106, 0x4D},  // Right
    {107, 0x4F},  // End
    {108, 0x50},  // Down
    {109, 0x51},  // Page Down
    {110, 0x52},  // Insert
    {111, 0x53},  // Delete
    {126, 0x5B},  // right Windows key
    {127, 0x5D},  // Menu
}};

// The key-scan table knows the left Windows key as the plain 0x5B and the
// right one as E0 5B.
constexpr int kEvdevLeftMeta = 125;

// The Pause key: E1 1D 45 in set 1, told apart by its virtual key.
constexpr int kEvdevPause = 119;

// Media keys: kernel code, consumer usage.
constexpr std::array<std::pair<int, std::uint16_t>, 18> kMediaKeys{{
    {200, 0x0B0},  // Play
    {207, 0x0B0},  // Play
    {164, 0x0CD},  // Play/Pause
    {166, 0x0B7},  // Stop
    {163, 0x0B5},  // Scan Next Track
    {165, 0x0B6},  // Scan Previous Track
    {113, 0x0E2},  // Mute
    {115, 0x0E9},  // Volume +
    {114, 0x0EA},  // Volume -
    {171, 0x183},  // Media Player (the kernel's name for it is "config")
    {226, 0x183},  // Media Player
    {155, 0x18A},  // E-Mail
    {215, 0x18A},  // E-Mail
    {217, 0x221},  // Search
    {172, 0x223},  // WWW Home
    {158, 0x224},  // Back
    {159, 0x225},  // Forward
    {156, 0x22A},  // Bookmarks
}};

}  // namespace

std::optional<macro::KeyInput> keyInputForX11Keycode(int keycode, bool down) {
  const int evdev = keycode - kEvdevOffset;
  macro::KeyInput key;
  key.down = down;
  if (isPlainSetOneKey(evdev)) {
    key.makeCode = static_cast<std::uint8_t>(evdev);
    return key;
  }
  if (evdev == kEvdevLeftMeta) {
    key.makeCode = 0x5B;
    return key;
  }
  if (evdev == kEvdevPause) {
    key.makeCode = 0x1D;
    key.prefix = macro::kKeyPrefixE1;
    key.virtualKey = macro::kVirtualKeyPause;
    return key;
  }
  for (const auto& [code, make] : kExtendedKeys) {
    if (code == evdev) {
      key.makeCode = make;
      key.prefix = macro::kKeyPrefixE0;
      return key;
    }
  }
  return std::nullopt;
}

std::uint16_t consumerUsageForX11Keycode(int keycode) {
  const int evdev = keycode - kEvdevOffset;
  for (const auto& [code, usage] : kMediaKeys) {
    if (code == evdev) return usage;
  }
  return 0;
}

}  // namespace vexmo::platform
