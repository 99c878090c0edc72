// A synthetic firmware image in the SN8F2288 image layout, built for the
// emulated loader: its identification words carry the emulated loader's
// version, so a real controller's loader refuses it before erasing anything.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "emulator/isp/isp_loader.h"

namespace vexmo::emu {

inline constexpr std::size_t kSyntheticImageSize = 24832;

struct SyntheticFirmwareOptions {
  std::string chipName = "SN8F2288";
  IspVersion version = kEmulatedLoaderVersion;  // written at the identification words
  CodeOption codeOption = {0x0F, 0x80, 0x00, 0x00, 0x20, 0x00, 0x02, 0x00};
  std::uint32_t seed = 1;  // varies the program words
};

// The whole 24832-byte image: header, then the 24576-byte code area.
std::vector<std::uint8_t> buildSyntheticFirmware(const SyntheticFirmwareOptions& options = {});

}  // namespace vexmo::emu
