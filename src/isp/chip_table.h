// The SN8F22xx parts the ISP library knows, their families, and the
// programming parameters of the one part it programs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vexmo::isp {

struct ChipEntry {
  std::string_view name;  // with its trailing space
  int family;
};

inline constexpr std::array<ChipEntry, 21> kChipTable = {{
    {"SN8F2251 ", 0},   {"SN8F22511 ", 0},  {"SN8F22521 ", 0},  {"SN8F2253 ", 0},
    {"SN8F22531 ", 0},  {"SN8F2255 ", 0},   {"SN8F2271 ", 1},   {"SN8F22721 ", 1},
    {"SN8F2277 ", 1},   {"SN8F2288 ", 2},   {"SN8F2251B ", 3},  {"SN8F22511B ", 3},
    {"SN8F22521B ", 3}, {"SN8F2253B ", 3},  {"SN8F22531B ", 3}, {"SN8F2255B ", 3},
    {"SN8F2271B ", 4},  {"SN8F22711B ", 4}, {"SN8F22721B ", 4}, {"SN8F2277B ", 4},
    {"SN8F2288B ", 5},
}};

// The family of a part name given with its trailing space, compared over its
// full length ("SN8F2288 " is not "SN8F2288B ").
std::optional<int> chipFamily(std::string_view nameWithSpace);

// Everything the programming run needs to know about a family's chips.
struct ChipParameters {
  std::array<std::uint8_t, 2> loaderId;
  std::uint16_t idWordAddress;
  std::size_t imageSize;  // header included
  std::size_t checksumLength;
  std::uint16_t codeOptionWordAddress;
  std::uint8_t codeOptionMask;  // in byte 6 of the chip's code option
  std::uint16_t blankChecksum;
  std::uint16_t eraseStart;
  std::uint8_t eraseCount;
  std::uint16_t programStart;  // word address
  std::uint16_t programCount;  // 8-byte blocks
};

inline constexpr ChipParameters kSn8f2288 = {
    .loaderId = {0x00, 0x03},
    .idWordAddress = 0x288C,
    .imageSize = 0x6100,
    .checksumLength = 0x5000,
    .codeOptionWordAddress = 0x2FFC,
    .codeOptionMask = 0x02,
    .blankChecksum = 0xA138,
    .eraseStart = 0,
    .eraseCount = 0x50,
    .programStart = 8,
    .programCount = 0x9FE,
};

// The parameters of a family. Only the SN8F2288 family is characterised; the
// other parts are recognised by name but have no image the library accepts.
const ChipParameters* chipParameters(int family);

// The busy waits of a family's run, in milliseconds, the extra 4 ms included.
struct FamilyWaits {
  int eraseStepMs;
  int blockMs;
};
FamilyWaits familyWaits(int family);

}  // namespace vexmo::isp
