/*
 * Builds a firmware image: a 256-byte header, then a code region laid out like the emulated flash.
 * The code region holds the reset words, pseudo-random user code, the loader area with the given
 * version, and the code option. The header holds the chip name, a fixed tag and text fields, one
 * of which carries the 32-bit byte sum of the code region.
 */
#include "emulator/isp/synthetic_firmware.h"

#include <algorithm>
#include <cstdio>

namespace vexmo::emu {

namespace {

constexpr std::size_t kHeaderSize = 256;
constexpr std::size_t kFieldSize = 16;

// A header text field: the text right-aligned in 15 characters, then a space.
void putField(std::vector<std::uint8_t>& image, std::size_t offset, const std::string& text) {
  const std::string cut = text.substr(0, kFieldSize - 1);
  // For example, "SN8F2288" becomes seven spaces, the name and a trailing space; text longer than
  // 15 characters is cut.
  const std::string field = std::string(kFieldSize - 1 - cut.size(), ' ') + cut + ' ';
  std::copy(field.begin(), field.end(), image.begin() + offset);
}

void putText(std::vector<std::uint8_t>& image, std::size_t offset, const std::string& text) {
  std::copy(text.begin(), text.end(), image.begin() + offset);
}

std::string hex8(std::uint32_t value) {
  // Nine bytes hold the eight hex digits plus the terminator.
  char text[9];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

}  // namespace

std::vector<std::uint8_t> buildSyntheticFirmware(const SyntheticFirmwareOptions& options) {
  std::vector<std::uint8_t> image(kSyntheticImageSize, 0);
  const auto code = image.begin() + kHeaderSize;

  std::copy(kIspResetWords.begin(), kIspResetWords.end(), code);
  // Program words from a small xorshift generator: reproducible and far from blank.
  std::uint32_t state = options.seed ? options.seed : 1;
  for (std::size_t i = kIspResetWordsSize; i < kIspUserEnd; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    code[static_cast<std::ptrdiff_t>(i)] = static_cast<std::uint8_t>(state);
  }
  const auto area = ispLoaderArea(options.version);
  std::copy(area.begin(), area.end(), code + kIspUserEnd);
  std::copy(options.codeOption.begin(), options.codeOption.end(), code + kIspCodeOptionOffset);

  std::uint32_t sum = 0;
  // Sums every byte from the end of the header through the end of the image.
  for (auto it = code; it != image.end(); ++it) sum += *it;
  putField(image, 0x00, options.chipName);
  putField(image, 0x10, "EMU:0001");
  putText(image, 0x20, "00002FF8" + hex8(sum));
  putText(image, 0x30, "00003000" + hex8(options.seed));
  putText(image, 0x40, "0002");
  return image;
}

}  // namespace vexmo::emu
