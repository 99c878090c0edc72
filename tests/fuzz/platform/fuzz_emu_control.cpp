// vexmo-emu's control commands come from whoever drives it on standard input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "emu_control.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Two mice, so plug, unplug and the user actions reach more than one.
  static const auto backend = [] {
    auto b = vexmo::emu::createEmulatorBackend("", nullptr);
    const auto second = vexmo::emu::EmulatedMouse::create({}, 1);
    b->addMouse(second);
    b->plugMouse(second);
    return b;
  }();
  std::string input(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  while (start <= input.size()) {
    std::size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    vexmo::emu::runControlCommand(*backend, input.substr(start, end - start));
    start = end + 1;
  }
  return 0;
}
