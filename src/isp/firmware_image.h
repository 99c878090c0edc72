// The firmware image: a 256-byte text header naming the part, followed by
// the program memory (16-bit words, low byte first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vexmo::isp {

inline constexpr std::size_t kImageHeaderSize = 256;
inline constexpr std::size_t kChipFieldSize = 16;
// The program's image buffer; an image must fit with two spare bytes.
inline constexpr std::size_t kFirmwareBufferSize = 60000;
inline constexpr std::size_t kMaxImageSize = kFirmwareBufferSize - 2;
inline constexpr int kFirmwareResourceId = 301;

// Byte offset of a program word inside the code area.
constexpr std::size_t wordOffset(std::uint16_t wordAddress) {
  return std::size_t{2} * wordAddress;
}

// The low 16 bits of the sum of the bytes, each taken unsigned.
std::uint16_t byteSum16(std::span<const std::uint8_t> bytes);

// The firmware the program carries as resource 301. Vexmo ships no maker
// firmware, so this is empty: the upgrade then ends as for a missing image.
std::vector<std::uint8_t> LoadFirmwareResource();

// Reads a user-supplied image file whole. Returns an empty image, with a
// message in `error`, when the file cannot be read, is empty, or is larger
// than the image buffer allows. The content is checked by LoadFirmware.
std::vector<std::uint8_t> loadFirmwareFile(const std::string& path, std::string* error = nullptr);

}  // namespace vexmo::isp
