// Macro files ("*.mf"): a length-prefixed UTF-16 signature "_@_MF5_", the
// body length as an unsigned 32-bit little-endian number, then the body (mode
// byte first, no end byte).
//
// A file is accepted only whole: the signature matches exactly, the length is
// at least 1 (a body starts with its mode byte) and the file holds all the
// body bytes the length announces. Anything else is an invalid format, so a
// cut file is never loaded into the editor nor written into the mouse.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/user_prompts.h"
#include "device/gmlib.h"
#include "macro/bytecode.h"

namespace vexmo::macro {

inline constexpr std::u16string_view kMacroFileMagic = u"_@_MF5_";
inline constexpr std::string_view kInvalidFormatText = "invalid format !!";

// A macro never exceeds the largest mouse's memory, so neither does its file
// (the signature and length come on top); a larger file is refused unread.
inline constexpr std::size_t kLargestMacroFile = 64 + device::kLargestMemory;

enum class MacroFileStatus { Ok, CannotOpen, InvalidFormat, TooLarge };

struct MacroFileContent {
  MacroFileStatus status = MacroFileStatus::CannotOpen;
  std::vector<std::uint8_t> body;
};

// The bytes of a macro file holding `body`.
std::vector<std::uint8_t> encodeMacroFile(std::span<const std::uint8_t> body);

// Reads a macro file's bytes (never past their end).
MacroFileContent parseMacroFile(std::span<const std::uint8_t> bytes);
MacroFileContent readMacroFile(const std::filesystem::path& path);

// Writes (replacing) a macro file with the body of the editor's rows. False
// when the file cannot be written.
bool exportMacroFile(const std::filesystem::path& path,
                     std::span<const MacroInstruction> instructions);

// Room the file's macro needs in the mouse's memory (length + 1 for the end
// byte); 0 for a file that cannot be read or is not a whole macro file.
int macroFileSlotSize(const std::filesystem::path& path);

// The editor rows of a macro file: the body walked into instructions. On an
// invalid format shows "invalid format !!", on a file larger than any macro
// says so naming it, and returns nothing; a file that
// cannot be opened returns nothing silently. Either way the editor stays as
// it was.
std::optional<std::vector<MacroInstruction>> loadMacroFileIntoEditor(
    const std::filesystem::path& path, UserPrompts& prompts);

}  // namespace vexmo::macro
