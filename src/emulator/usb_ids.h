// USB ids of the mice in normal operation (the loader of their controller
// presents ids of its own). The vendor id is ours to choose; the product id
// is the one the firmware upgrade looks for.
#pragma once

#include <cstdint>

namespace vexmo::emu {

inline constexpr std::uint16_t kMouseVendorId = 0x3F5A;
inline constexpr std::uint16_t kMouseProductId = 0x0098;

}  // namespace vexmo::emu
