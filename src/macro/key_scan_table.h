// The usage-to-scan-code table: HID keyboard usages (page 0x07) to PC set-1
// scan codes, E0-prefixed codes written as 0xE000 plus the code. Carried as a
// UTF-16LE text resource (one "usage code" pair per line, CR LF between
// lines, none after the last) and embedded into the library.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace vexmo::macro {

class KeyScanTable {
 public:
  static constexpr int kSize = 255;  // usages 0-254

  // Parses the resource text: the byte-order mark is skipped, CR LF becomes
  // LF and other CRs are dropped; each line is "usage code" in decimal. The
  // last line (the text after the last line break) is parsed but not stored,
  // and a usage outside 0-254 is not stored. Replaces the whole table.
  void load(std::span<const std::uint8_t> utf16le);

  // The scan code of a usage; 0 when there is none.
  std::uint32_t scanCode(int usage) const;

  // The first usage (lowest) whose non-zero code equals `code`; 0 if none.
  int usageForScanCode(std::uint32_t code) const;

 private:
  std::array<std::uint32_t, kSize> codes_{};
};

// The shipped resource's bytes.
std::span<const std::uint8_t> keyScanTableResource();

// The process-wide table, loaded from the shipped resource on first use
// (thread-safe).
const KeyScanTable& keyScanTable();

// Scan code to usage through the process-wide table.
int usageForScanCode(std::uint32_t code);

}  // namespace vexmo::macro
