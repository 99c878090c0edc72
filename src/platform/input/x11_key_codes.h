// X key codes of the evdev keymap (the kernel's key code + 8) as set-1 make
// codes with their prefix flags, and the media keys among them as consumer
// usages.
#pragma once

#include <cstdint>
#include <optional>

#include "macro/make_code.h"

namespace vexmo::platform {

// The make code, prefix and virtual key of an X key code; nothing for a key
// without a set-1 code here.
std::optional<macro::KeyInput> keyInputForX11Keycode(int keycode, bool down);

// The consumer usage of a media key's X key code; 0 for any other key.
std::uint16_t consumerUsageForX11Keycode(int keycode);

}  // namespace vexmo::platform
