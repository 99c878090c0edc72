// What a keyboard, a mouse or a media key did, as the macro recorder takes it
// from any input source: keys as set-1 make codes with their prefix flags,
// mouse buttons as transition flags, the wheel as a delta of 120 per notch,
// media keys as consumer usages.
#pragma once

#include <cstdint>

namespace vexmo::macro {

// Prefix flags of a make code.
inline constexpr std::uint8_t kKeyPrefixE0 = 0x02;
inline constexpr std::uint8_t kKeyPrefixE1 = 0x04;

// Virtual keys the recorder looks at: the Pause key, and the marker of the
// second half of the Pause key's code (make code 0x45) that some sources send.
inline constexpr std::uint8_t kVirtualKeyPause = 0x13;
inline constexpr std::uint8_t kVirtualKeyPausePart = 0xFF;

// The code the key-scan table knows the Pause key by.
inline constexpr std::uint32_t kPauseKeyCode = 197;

struct KeyInput {
  std::uint8_t makeCode = 0;    // without prefix
  std::uint8_t prefix = 0;      // kKeyPrefixE0 / kKeyPrefixE1
  std::uint8_t virtualKey = 0;  // kVirtualKeyPause, kVirtualKeyPausePart or 0
  bool down = false;

  friend bool operator==(const KeyInput&, const KeyInput&) = default;
};

// The key's code in the key-scan table: 197 for Pause, 0xE000 + make code
// for an E0 or E1 prefix, else the make code.
constexpr std::uint32_t keyCode(const KeyInput& key) {
  if (key.virtualKey == kVirtualKeyPause) return kPauseKeyCode;
  if ((key.prefix & (kKeyPrefixE0 | kKeyPrefixE1)) != 0) return 0xE000u + key.makeCode;
  return key.makeCode;
}

// The second half of the Pause key's code, which the recorder skips.
constexpr bool isPauseKeyPart(const KeyInput& key) {
  return key.virtualKey == kVirtualKeyPausePart && key.makeCode == 0x45;
}

// Mouse button transitions and the wheel flag.
inline constexpr std::uint16_t kLeftDown = 0x0001;
inline constexpr std::uint16_t kLeftUp = 0x0002;
inline constexpr std::uint16_t kRightDown = 0x0004;
inline constexpr std::uint16_t kRightUp = 0x0008;
inline constexpr std::uint16_t kMiddleDown = 0x0010;
inline constexpr std::uint16_t kMiddleUp = 0x0020;
inline constexpr std::uint16_t kButton4Down = 0x0040;
inline constexpr std::uint16_t kButton4Up = 0x0080;
inline constexpr std::uint16_t kButton5Down = 0x0100;
inline constexpr std::uint16_t kButton5Up = 0x0200;
inline constexpr std::uint16_t kWheel = 0x0400;

// One notch of the wheel; positive turns away from the user.
inline constexpr int kWheelNotch = 120;

struct MouseInput {
  std::uint16_t buttonFlags = 0;
  std::int16_t wheelDelta = 0;  // with kWheel

  friend bool operator==(const MouseInput&, const MouseInput&) = default;
};

// A media key: its consumer usage (page 0x0C) going down or up.
struct ConsumerKeyInput {
  std::uint16_t usage = 0;
  bool down = false;

  friend bool operator==(const ConsumerKeyInput&, const ConsumerKeyInput&) = default;
};

// Where an input source delivers what it read.
class InputSink {
 public:
  virtual void onKey(const KeyInput& key) = 0;
  virtual void onMouse(const MouseInput& mouse) = 0;
  virtual void onConsumerKey(const ConsumerKeyInput& key) = 0;

 protected:
  ~InputSink() = default;
};

}  // namespace vexmo::macro
