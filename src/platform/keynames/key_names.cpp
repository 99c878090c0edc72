/*
 * Turns a key-name parameter into a display name by two linear table lookups: bits 16-23 give the
 * set-1 code, bit 24 makes the E0-prefixed table be searched first, and a miss there falls back to
 * the plain table. Both tables are constexpr arrays of code and name pairs whose names are string
 * literals, so the entries and the pointers find returns live for the whole run.
 */
#include "platform/keynames/key_names.h"

#include <array>
#include <string_view>

namespace vexmo::platform {
namespace {

// One table entry; the view refers to a string literal, so it never dangles.
struct Name {
  std::uint8_t code;
  std::string_view name;
};

// Codes without the E0 prefix.
constexpr std::array kPlain{
    Name{0x01, "Esc"},
    Name{0x02, "1"},
    Name{0x03, "2"},
    Name{0x04, "3"},
    Name{0x05, "4"},
    Name{0x06, "5"},
    Name{0x07, "6"},
    Name{0x08, "7"},
    Name{0x09, "8"},
    Name{0x0A, "9"},
    Name{0x0B, "0"},
    Name{0x0C, "-"},
    Name{0x0D, "="},
    Name{0x0E, "Backspace"},
    Name{0x0F, "Tab"},
    Name{0x10, "Q"},
    Name{0x11, "W"},
    Name{0x12, "E"},
    Name{0x13, "R"},
    Name{0x14, "T"},
    Name{0x15, "Y"},
    Name{0x16, "U"},
    Name{0x17, "I"},
    Name{0x18, "O"},
    Name{0x19, "P"},
    Name{0x1A, "["},
    Name{0x1B, "]"},
    Name{0x1C, "Enter"},
    Name{0x1D, "Ctrl"},
    Name{0x1E, "A"},
    Name{0x1F, "S"},
    Name{0x20, "D"},
    Name{0x21, "F"},
    Name{0x22, "G"},
    Name{0x23, "H"},
    Name{0x24, "J"},
    Name{0x25, "K"},
    Name{0x26, "L"},
    Name{0x27, ";"},
    Name{0x28, "'"},
    Name{0x29, "`"},
    Name{0x2A, "Shift"},
    Name{0x2B, "\\"},
    Name{0x2C, "Z"},
    Name{0x2D, "X"},
    Name{0x2E, "C"},
    Name{0x2F, "V"},
    Name{0x30, "B"},
    Name{0x31, "N"},
    Name{0x32, "M"},
    Name{0x33, ","},
    Name{0x34, "."},
    Name{0x35, "/"},
    Name{0x36, "Right Shift"},
    Name{0x37, "Num *"},
    Name{0x38, "Alt"},
    Name{0x39, "Space"},
    Name{0x3A, "Caps Lock"},
    Name{0x3B, "F1"},
    Name{0x3C, "F2"},
    Name{0x3D, "F3"},
    Name{0x3E, "F4"},
    Name{0x3F, "F5"},
    Name{0x40, "F6"},
    Name{0x41, "F7"},
    Name{0x42, "F8"},
    Name{0x43, "F9"},
    Name{0x44, "F10"},
    Name{0x45, "Pause"},
    Name{0x46, "Scroll Lock"},
    Name{0x47, "Num 7"},
    Name{0x48, "Num 8"},
    Name{0x49, "Num 9"},
    Name{0x4A, "Num -"},
    Name{0x4B, "Num 4"},
    Name{0x4C, "Num 5"},
    Name{0x4D, "Num 6"},
    Name{0x4E, "Num +"},
    Name{0x4F, "Num 1"},
    Name{0x50, "Num 2"},
    Name{0x51, "Num 3"},
    Name{0x52, "Num 0"},
    Name{0x53, "Num Del"},
    Name{0x54, "Sys Req"},
    Name{0x56, "\\"},
    Name{0x57, "F11"},
    Name{0x58, "F12"},
    // The key-scan table stores the left GUI key without the E0 prefix.
    Name{0x5B, "Left Windows"},
    Name{0x7C, "F13"},
    Name{0x7D, "F14"},
    Name{0x7E, "F15"},
    Name{0x7F, "F16"},
};

// Codes with the E0 prefix.
constexpr std::array kExtended{
    Name{0x1C, "Num Enter"},    Name{0x1D, "Right Ctrl"},    Name{0x35, "Num /"},
    Name{0x37, "Prnt Scrn"},    Name{0x38, "Right Alt"},     Name{0x45, "Num Lock"},
    Name{0x46, "Break"},        Name{0x47, "Home"},          Name{0x48, "Up"},
    Name{0x49, "Page Up"},      Name{0x4B, "Left"},          Name{0x4D, "Right"},
    Name{0x4F, "End"},          Name{0x50, "Down"},          Name{0x51, "Page Down"},
    Name{0x52, "Insert"},       Name{0x53, "Delete"},        Name{0x56, "Help"},
    Name{0x5B, "Left Windows"}, Name{0x5C, "Right Windows"}, Name{0x5D, "Application"},
};

// Linear search over a table of any size; the first entry with the code wins, and null means the
// table has no such code.
template <std::size_t N>
const Name* find(const std::array<Name, N>& names, std::uint8_t code) {
  for (const auto& entry : names) {
    if (entry.code == code) return &entry;
  }
  return nullptr;
}

}  // namespace

// Example: 0x01450000 has code 0x45 with the extended bit and gives "Num Lock", while 0x00450000
// gives "Pause". 0x01100000 finds no E0 entry for 0x10 and falls through to the plain "Q". Code 0
// is in neither table, so it gives an empty string.
std::string keyNameText(std::uint32_t parameter) {
  // The cast drops bits 24-31, so the extended bit does not disturb the code.
  const auto code = static_cast<std::uint8_t>(parameter >> 16);
  if ((parameter & kKeyNameExtendedBit) != 0) {
    if (const auto* entry = find(kExtended, code)) return std::string(entry->name);
  }
  if (const auto* entry = find(kPlain, code)) return std::string(entry->name);
  return {};
}

}  // namespace vexmo::platform
