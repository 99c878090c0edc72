// The mouse backup file (".mbf"): one reader and one writer of its bytes.
//
// All integers are little-endian. Strings use the UTF-16 string archive form:
// the byte 0xFF, the 16-bit value 0xFFFE, the length in code units (one byte
// below 0xFF; else 0xFF and 16 bits below 0xFFFF; else 0xFF, 0xFFFF and 32
// bits), then the code units without terminator.
//
//   signature string "_@_MBF3_" | date string "yyyy-MM-dd" | int32 memory size
//   | int32 report interval | int32 wheel rate | 4 × (int32 X, int32 Y) steps
//   | memory image (memory size bytes)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexmo::settings {

inline constexpr std::u16string_view kBackupSignature = u"_@_MBF3_";

struct BackupContents {
  std::string date;  // "yyyy-MM-dd"
  std::int32_t memorySize = 0;
  std::int32_t reportInterval = 0;
  std::int32_t wheelRate = 0;
  std::array<std::int32_t, 4> dpiX{};
  std::array<std::int32_t, 4> dpiY{};
  std::vector<std::uint8_t> image;  // exactly memorySize bytes

  friend bool operator==(const BackupContents&, const BackupContents&) = default;
};

// Appends one string in the archive form.
void appendArchiveString(std::vector<std::uint8_t>& out, std::u16string_view text);
// Reads one string in the archive form at `offset` and advances it; nothing
// when the bytes are not such a string or end early.
std::optional<std::u16string> readArchiveString(std::span<const std::uint8_t> bytes,
                                                std::size_t& offset);

// The file's bytes. `contents.image` must hold memorySize bytes.
std::vector<std::uint8_t> serialiseBackup(const BackupContents& contents);

enum class BackupError {
  None,
  NotABackup,  // the first string is missing or is not the signature
  Corrupt,     // a later string or field does not parse, a value is out of
               // range, or the file ends before the whole image
};

struct BackupParse {
  BackupError error = BackupError::None;
  // The memory size, when the header got that far (even if later fields fail).
  std::optional<std::int32_t> memorySize;
  BackupContents contents;  // complete only when error is None
};

// Parses a whole file. Values must fit the registers they go to: report
// interval 1 to 8, wheel rate and DPI steps 0 to 255, memory size 64 bytes
// to 64 KB. Bytes after the image are ignored.
BackupParse parseBackup(std::span<const std::uint8_t> bytes);

}  // namespace vexmo::settings
