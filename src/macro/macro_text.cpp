/*
 * Turns the 32-bit form of a macro instruction into its display line and colour, picks its icon
 * kind, and names keys. Keyboard usages go through the scan table and keyNameParameter to the
 * caller's key-name service, and consumer usages go through a fixed English table. Texts come from
 * the language tables' "macro_str" and "macro_bt_str" families, with numeric operands filled into
 * their formats. macroInstructionKind and renderMacroInstruction test the named opcodes first and
 * then the same four opcode ranges, so an instruction's icon and text come from matching branches.
 */
#include "macro/macro_text.h"

#include <array>
#include <string_view>

#include "i18n/format.h"
#include "macro/bytecode.h"
#include "macro/key_scan_table.h"

namespace vexmo::macro {
namespace {

constexpr std::uint32_t kExtendedBit = 0x01000000;

struct ConsumerName {
  std::uint16_t usage;
  std::string_view name;
};

// Searched front to back by consumerKeyName; the first entry with an equal usage wins, and a usage
// that no entry has gives "Unknown".
constexpr std::array kConsumerNames{
    ConsumerName{0xB0, "Play"},
    ConsumerName{0xB1, "Pause"},
    ConsumerName{0xB3, "Fast Forward"},
    ConsumerName{0xB4, "Rewind"},
    ConsumerName{0xB5, "Scan Next Track"},
    ConsumerName{0xB6, "Scan Previous Track"},
    ConsumerName{0xB7, "Stop"},
    ConsumerName{0xCD, "Play/Pause"},
    ConsumerName{0xE2, "Mute"},
    ConsumerName{0xE9, "Volume +"},
    ConsumerName{0xEA, "Volume -"},
    ConsumerName{0x183, "Media Player"},
    ConsumerName{0x18A, "E-Mail"},
    ConsumerName{0x192, "Calculator"},
    ConsumerName{0x194, "My Computer"},
    ConsumerName{0x221, "Search"},
    ConsumerName{0x223, "WWW Home"},
    ConsumerName{0x224, "Back"},
    ConsumerName{0x225, "Forward"},
    ConsumerName{0x227, "Refresh"},
    ConsumerName{0x22A, "Bookmarks"},
};

// Lists the word of each set bit among bits 0-4 of the opcode, in bit order, each followed by a
// space; for example, an opcode with bits 0 and 1 set gives the first two "macro_bt_str" words,
// then the list goes into the "macro_str" text at `index`.
std::string buttonText(const i18n::LanguageTables& words, int index, std::uint8_t opcode) {
  std::string list;
  for (int bit = 0; bit < 5; ++bit) {
    if ((opcode & (1u << bit)) != 0)
      list += words.text("macro_bt_str", static_cast<std::size_t>(bit)) + " ";
  }
  const auto format = words.text("macro_str", static_cast<std::size_t>(index));
  // A format with a %s gets the list in its place; a format without one (as a translation may be)
  // gets the list appended after a space, so the buttons are never lost. The list's trailing space
  // is kept either way.
  if (format.find("%s") != std::string::npos) return i18n::formatText(format, list);
  return format + " " + list;
}

}  // namespace

std::uint32_t keyNameParameter(std::uint32_t scanCode) {
  // Worked example: table code 0xE01C gives 0x1C << 16 = 0x1C0000, and because a bit of 0xE000 is
  // set it becomes 0x011C0000.
  std::uint32_t parameter = (scanCode & 0xFF) << 16;
  if ((scanCode & 0xE000) != 0) parameter |= kExtendedBit;
  // The table's 69 (0x45) would give 0x450000 and its 197 (0xC5) would give 0xC50000; these two
  // lines swap them into the service's extended and plain forms of 0x45.
  if (parameter == 0x450000) return 0x01450000;
  if (parameter == 0xC50000) return 0x450000;
  return parameter;
}

std::string keyNameForUsage(int usage, const KeyNameText& keyNameText) {
  return keyNameText(keyNameParameter(keyScanTable().scanCode(usage)));
}

std::string consumerKeyName(std::uint16_t usage) {
  for (const auto& entry : kConsumerNames) {
    if (entry.usage == usage) return std::string(entry.name);
  }
  return "Unknown";
}

// Named opcodes are checked before the ranges, so a named opcode keeps its own kind even if its
// value falls inside a range; anything unmatched is kind 10.
int macroInstructionKind(std::uint8_t opcode) {
  switch (opcode) {
    case kOpShortWait:
    case kOpLongWait:
      return 0;
    case kOpKeyPress:
    case kOpConsumerKey:
      return 1;
    case kOpKeyRelease:
      return 2;
    case kOpModeOnce:
      return 5;
    case kOpModeLoop:
      return 6;
    case kOpModeFirekey:
      return 7;
    default:
      break;
  }
  if (opcode >= 0x20 && opcode <= 0x3F) return 3;
  if (opcode >= 0x40 && opcode <= 0x5F) return 4;
  if (opcode >= 0x60 && opcode <= 0x7F) return 8;
  if (opcode >= 0xC0 && opcode <= 0xCF) return 9;
  return 10;
}

RenderedInstruction renderMacroInstruction(std::uint32_t value, const i18n::LanguageTables& words,
                                           const KeyNameText& keyNameText) {
  const auto op = static_cast<std::uint8_t>(value & 0xFF);
  // a is the one-byte operand and b the 16-bit one. For bits 8-23 equal to 0x01F4, b is 500 and a
  // is 0xF4 = 244, so the short wait shows up to 255 ms and the long wait up to 65535 ms.
  const auto a = static_cast<long long>((value >> 8) & 0xFF);
  const auto b = static_cast<long long>((value >> 8) & 0xFFFF);
  switch (op) {
    case kOpEnd:
    case kOpStop:
      return {"Stop", {}};
    case kOpModeOnce:
    case kOpModeLoop:
    case kOpModeFirekey:
      // The text index is the opcode's distance from kOpModeOnce, so mode texts 0-2 line up only
      // while the three mode opcodes are consecutive in that order.
      return {words.text("macro_str", static_cast<std::size_t>(op - kOpModeOnce)), {}};
    case kOpJump:
      return {i18n::formatText(words.text("macro_str", 6), b), {}};
    case kOpCountDownJump:
      return {i18n::formatText(words.text("macro_str", 7), b), {}};
    case kOpSetCounter:
      return {i18n::formatText(words.text("macro_str", 8), b), {}};
    case kOpKeyPress:
      return {i18n::formatText(words.text("macro_str", 3),
                               keyNameForUsage(static_cast<int>(a), keyNameText)),
              kPressColour};
    case kOpKeyRelease:
      return {i18n::formatText(words.text("macro_str", 4),
                               keyNameForUsage(static_cast<int>(a), keyNameText)),
              kReleaseColour};
    case kOpConsumerKey:
      // A consumer key with usage 0 is the release the recorder writes, so it gets the release
      // text and colour rather than a name.
      if (b == 0) return {words.text("macro_str", 9), kReleaseColour};
      return {i18n::formatText(words.text("macro_str", 10),
                               consumerKeyName(static_cast<std::uint16_t>(b))),
              kPressColour};
    case kOpShortWait:
      return {i18n::formatText(words.text("macro_str", 5), a), kWaitColour};
    case kOpLongWait:
      return {i18n::formatText(words.text("macro_str", 5), b), kWaitColour};
    default:
      break;
  }
  if (op >= 0x20 && op <= 0x3F) return {buttonText(words, 13, op), kPressColour};
  if (op >= 0x40 && op <= 0x5F) return {buttonText(words, 14, op), kReleaseColour};
  if (op >= 0x60 && op <= 0x7F) {
    // The low five bits are a two's-complement count: 0x1E has bit 0x10 set and gives 30 - 32 =
    // -2, while 0x03 gives 3.
    long long count = op & 0x1F;
    if ((count & 0x10) != 0) count -= 32;
    return {i18n::formatText(words.text("macro_str", 12), count), kPressColour};
  }
  if (op >= 0xC0 && op <= 0xCF) return {words.text("macro_str", 15), {}};
  return {"Unknown", {}};
}

}  // namespace vexmo::macro
