// The emulator's data file is read from wherever the user points it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "emulator/emulated_mouse.h"
#include "emulator/mouse_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto mice = vexmo::emu::parseMouseConfigs(text, "/nonexistent", &error);
  if (!mice) return 0;
  // Every accepted configuration makes a working mouse.
  for (std::size_t i = 0; i < mice->size() && i < 4; ++i) {
    auto mouse = vexmo::emu::EmulatedMouse::create((*mice)[i], static_cast<int>(i));
    mouse->poke(0xFFFF, 1);
    if (mouse->peek(0xFFFF) != 1) __builtin_trap();
  }
  return 0;
}
