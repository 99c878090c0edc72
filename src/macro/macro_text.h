// One macro instruction as the user sees it: its text line, its colour and
// its icon kind; and the names of keyboard and consumer keys.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "i18n/language_tables.h"

namespace vexmo::macro {

// Text colours (ARGB) of the coloured lines; other lines keep the list's own.
inline constexpr std::uint32_t kPressColour = 0xFFF19500;
inline constexpr std::uint32_t kReleaseColour = 0xFFBBAFFF;
inline constexpr std::uint32_t kWaitColour = 0xFF8CC11F;

// The system's key-name service: the name of the key whose set-1 scan code is
// in bits 16-23 of the parameter, bit 24 set for E0-prefixed codes.
using KeyNameText = std::function<std::string(std::uint32_t parameter)>;

// The key-name parameter of a table scan code: the low byte in bits 16-23,
// the extended bit when the code carries the E0 prefix, and the swap of
// 0x45 (the table gives Num Lock 69 and Pause 197, while plain 0x45 is Pause
// and extended 0x45 is Num Lock).
std::uint32_t keyNameParameter(std::uint32_t scanCode);

// The name of a keyboard usage through the process-wide scan table and the
// key-name service.
std::string keyNameForUsage(int usage, const KeyNameText& keyNameText);

// The English name of a consumer usage; "Unknown" for others.
std::string consumerKeyName(std::uint16_t usage);

// Icon kind 0-10 of an opcode.
int macroInstructionKind(std::uint8_t opcode);

struct RenderedInstruction {
  std::string text;
  std::optional<std::uint32_t> colour;  // empty: the list's own colour

  friend bool operator==(const RenderedInstruction&, const RenderedInstruction&) = default;
};

// Renders the 32-bit form of an instruction (opcode in bits 0-7, a one-byte
// operand in bits 8-15, a 16-bit operand in bits 8-23) with the words of the
// language tables ("macro_str%d", "macro_bt_str%d").
RenderedInstruction renderMacroInstruction(std::uint32_t value, const i18n::LanguageTables& words,
                                           const KeyNameText& keyNameText);

}  // namespace vexmo::macro
