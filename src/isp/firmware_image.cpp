/*
 * Computes the 16-bit byte checksum used to verify programming, and loads firmware images either
 * from the built-in resource (which is empty) or from a file read whole.
 */
#include "isp/firmware_image.h"

#include <fstream>

namespace vexmo::isp {

std::uint16_t byteSum16(std::span<const std::uint8_t> bytes) {
  std::uint32_t sum = 0;
  for (std::uint8_t b : bytes) sum += b;
  // Only the low 16 bits are kept. For example, FF FF 02 sums to 0x200.
  return static_cast<std::uint16_t>(sum);
}

std::vector<std::uint8_t> LoadFirmwareResource() {
  return {};
}

std::vector<std::uint8_t> loadFirmwareFile(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& message) {
    if (error) *error = message;
    return std::vector<std::uint8_t>{};
  };
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot open the firmware image \"" + path + "\"");
  in.seekg(0, std::ios::end);
  // The size is taken by seeking to the end. An image of exactly kMaxImageSize (59998) bytes is
  // still accepted.
  const std::streamoff size = in.tellg();
  if (size < 0) return fail("cannot read the firmware image \"" + path + "\"");
  if (size == 0) return fail("the firmware image \"" + path + "\" is empty");
  if (static_cast<std::uint64_t>(size) > kMaxImageSize) {
    return fail("the firmware image \"" + path + "\" is larger than " +
                std::to_string(kMaxImageSize) + " bytes");
  }
  in.seekg(0, std::ios::beg);
  std::vector<std::uint8_t> image(static_cast<std::size_t>(size));
  // Every failure path returns an empty vector, which checkImage later reports as kNoImage.
  if (!in.read(reinterpret_cast<char*>(image.data()), size)) {
    return fail("cannot read the firmware image \"" + path + "\"");
  }
  return image;
}

}  // namespace vexmo::isp
