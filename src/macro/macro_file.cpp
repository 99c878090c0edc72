/*
 * Converts between macro bodies and macro file bytes: a UTF-16 signature with a length prefix, a
 * 32-bit little-endian body length, then the body. parseMacroFile finds the end of the signature
 * through matchMagic, reads the length after it and copies exactly that many bytes. readMacroFile
 * adds a size-capped file read and maps its refusal to a status. Export, slot sizing and loading
 * into the editor all go through these paths, so a file counts as a macro only once parseMacroFile
 * accepts it.
 */
#include "macro/macro_file.h"

#include <algorithm>
#include <fstream>

#include "common/file_bytes.h"

namespace vexmo::macro {
namespace {

constexpr std::size_t kLengthSize = 4;

// Assembles `size` bytes from `at`, lowest byte first: bytes 34 12 give 0x1234. There is no bounds
// check, so each caller first makes sure that at + size lies within the span.
std::uint64_t readLittleEndian(std::span<const std::uint8_t> bytes, std::size_t at,
                               std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i)
    value |= static_cast<std::uint64_t>(bytes[at + i]) << (8 * i);
  return value;
}

// The length-prefixed UTF-16 string at the start: FF FE FF, then a count of
// code units in one byte, or FF and two bytes, or FF FF FF and four bytes.
// Returns the offset after it when it equals the signature.
std::optional<std::size_t> matchMagic(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xFE || bytes[2] != 0xFF)
    return std::nullopt;
  std::size_t at = 3;
  std::uint64_t count = bytes[at++];
  // 0xFF escapes to a two-byte count, and 0xFFFF there escapes to a four-byte one. The seven-unit
  // signature uses the one-byte form, so its units start at offset 4 and end at 18.
  if (count == 0xFF) {
    if (bytes.size() < at + 2) return std::nullopt;
    count = readLittleEndian(bytes, at, 2);
    at += 2;
    if (count == 0xFFFF) {
      if (bytes.size() < at + 4) return std::nullopt;
      count = readLittleEndian(bytes, at, 4);
      at += 4;
    }
  }
  // The count must equal the signature length before any unit is read, and the span must hold two
  // bytes per unit.
  if (count != kMacroFileMagic.size() || bytes.size() < at + 2 * count) return std::nullopt;
  for (const char16_t c : kMacroFileMagic) {
    if (readLittleEndian(bytes, at, 2) != c) return std::nullopt;
    at += 2;
  }
  return at;
}

}  // namespace

std::vector<std::uint8_t> encodeMacroFile(std::span<const std::uint8_t> body) {
  std::vector<std::uint8_t> bytes{0xFF, 0xFE, 0xFF,
                                  static_cast<std::uint8_t>(kMacroFileMagic.size())};
  for (const char16_t c : kMacroFileMagic) {
    bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  const auto n = static_cast<std::uint32_t>(body.size());
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

MacroFileContent parseMacroFile(std::span<const std::uint8_t> bytes) {
  MacroFileContent content;
  content.status = MacroFileStatus::InvalidFormat;
  const auto afterMagic = matchMagic(bytes);
  if (!afterMagic || bytes.size() < *afterMagic + kLengthSize) return content;
  const auto n = readLittleEndian(bytes, *afterMagic, kLengthSize);
  const auto bodyStart = *afterMagic + kLengthSize;
  // Bytes after the announced body are ignored. With the length at 18..21, a length of 5 in a
  // 27-byte file gives the body 22..26. A 28-byte file loads the same body, while a 26-byte file
  // is refused.
  if (n == 0 || n > bytes.size() - bodyStart) return content;
  content.body.assign(bytes.begin() + static_cast<std::ptrdiff_t>(bodyStart),
                      bytes.begin() + static_cast<std::ptrdiff_t>(bodyStart + n));
  content.status = MacroFileStatus::Ok;
  return content;
}

MacroFileContent readMacroFile(const std::filesystem::path& path) {
  FileRefusal refusal;
  const auto bytes = readFileBytes(path, kLargestMacroFile, &refusal);
  if (!bytes) {
    // readFileBytes gives nothing both for a file it cannot open and for an oversized one; the
    // refusal flag tells them apart.
    return {refusal.tooLarge ? MacroFileStatus::TooLarge : MacroFileStatus::CannotOpen, {}};
  }
  return parseMacroFile(*bytes);
}

bool exportMacroFile(const std::filesystem::path& path,
                     std::span<const MacroInstruction> instructions) {
  const auto bytes = encodeMacroFile(rebuildMacroBody(instructions));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the stream, so a failed final write still shows in the state returned.
  out.close();
  return static_cast<bool>(out);
}

int macroFileSlotSize(const std::filesystem::path& path) {
  const auto content = readMacroFile(path);
  if (content.status != MacroFileStatus::Ok) return 0;
  // Larger than any macro memory either way; keeps the size in range.
  return static_cast<int>(std::min<std::size_t>(content.body.size(), 0x10000)) + 1;
}

std::optional<std::vector<MacroInstruction>> loadMacroFileIntoEditor(
    const std::filesystem::path& path, UserPrompts& prompts) {
  const auto content = readMacroFile(path);
  if (content.status == MacroFileStatus::InvalidFormat) prompts.message(kInvalidFormatText, "");
  if (content.status == MacroFileStatus::TooLarge) {
    prompts.message(fileTooLargeText(path, kLargestMacroFile), "");
  }
  if (content.status != MacroFileStatus::Ok) return std::nullopt;
  return walkMacroBody(content.body);
}

}  // namespace vexmo::macro
