// Key names for PC set-1 scan codes, spelled as the desktop names them on a
// US keyboard layout ("Esc", "F10", "Space", "Num Lock", "Right Ctrl",
// "Num /", "Page Up", ...). Standard C++ only.
#pragma once

#include <cstdint>
#include <string>

namespace vexmo::platform {

// Bit 24 of a key-name parameter: the scan code carries the E0 prefix.
inline constexpr std::uint32_t kKeyNameExtendedBit = 0x01000000;

// The name of the key whose scan code is in bits 16-23 of `parameter`, with
// kKeyNameExtendedBit for E0-prefixed codes. Code 0 and codes without a name
// give an empty string. An extended code without a name of its own has the
// name of the plain code.
std::string keyNameText(std::uint32_t parameter);

}  // namespace vexmo::platform
