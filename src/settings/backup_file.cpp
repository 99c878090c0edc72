/*
 * Reads and writes the backup format: two length-prefixed UTF-16 strings (the signature, then a
 * date), then the memory size, report interval, wheel rate and each DPI level's x and y as
 * little-endian 32-bit values, then the raw image. Cursor reads integers through a shared offset
 * with bounds checks, and parseBackup checks each field's range before copying the image.
 */
#include "settings/backup_file.h"

#include <limits>

#include "i18n/utf.h"

namespace vexmo::settings {

namespace {

// Little-endian: low byte first.
void appendU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void appendU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  appendU16(out, static_cast<std::uint16_t>(v & 0xFFFF));
  appendU16(out, static_cast<std::uint16_t>(v >> 16));
}

// Reads little-endian values through a reference to the caller's offset, so each read advances the
// caller's position; u8 and u16 leave the offset alone when they do not fit.
class Cursor {
 public:
  Cursor(std::span<const std::uint8_t> bytes, std::size_t& offset)
      : bytes_(bytes), offset_(offset) {}

  // Testing offset_ first keeps the subtraction from wrapping when the offset is past the end.
  bool has(std::size_t n) const { return offset_ <= bytes_.size() && bytes_.size() - offset_ >= n; }

  std::optional<std::uint8_t> u8() {
    if (!has(1)) return std::nullopt;
    return bytes_[offset_++];
  }
  std::optional<std::uint16_t> u16() {
    if (!has(2)) return std::nullopt;
    const auto v = static_cast<std::uint16_t>(bytes_[offset_] | (bytes_[offset_ + 1] << 8));
    offset_ += 2;
    return v;
  }
  std::optional<std::uint32_t> u32() {
    auto lo = u16();
    if (!lo) return std::nullopt;
    auto hi = u16();
    if (!hi) return std::nullopt;
    return static_cast<std::uint32_t>(*lo) | (static_cast<std::uint32_t>(*hi) << 16);
  }
  std::optional<std::int32_t> i32() {
    auto v = u32();
    if (!v) return std::nullopt;
    return static_cast<std::int32_t>(*v);
  }
  // No bounds check here: callers test has(n) first.
  std::span<const std::uint8_t> take(std::size_t n) {
    auto s = bytes_.subspan(offset_, n);
    offset_ += n;
    return s;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t& offset_;
};

bool inRange(std::int32_t v, std::int32_t lo, std::int32_t hi) {
  return v >= lo && v <= hi;
}

}  // namespace

void appendArchiveString(std::vector<std::uint8_t>& out, std::u16string_view text) {
  out.push_back(0xFF);
  appendU16(out, 0xFFFE);
  const std::size_t n = text.size();
  // Example: 300 units are written as FF FE FF, then FF and 2C 01, then the 600 bytes of text; the
  // length counts UTF-16 units, not bytes.
  if (n < 0xFF) {
    out.push_back(static_cast<std::uint8_t>(n));
  } else {
    out.push_back(0xFF);
    if (n < 0xFFFF) {
      appendU16(out, static_cast<std::uint16_t>(n));
    } else {
      appendU16(out, 0xFFFF);
      appendU32(out, static_cast<std::uint32_t>(n));
    }
  }
  for (char16_t unit : text) appendU16(out, unit);
}

std::optional<std::u16string> readArchiveString(std::span<const std::uint8_t> bytes,
                                                std::size_t& offset) {
  // Reads on a copy of the offset and stores it back only on success, so a failed read leaves the
  // caller's offset where it was.
  std::size_t at = offset;
  Cursor c(bytes, at);
  // A missing byte gives an empty optional, which also compares unequal and fails.
  if (c.u8() != 0xFF || c.u16() != 0xFFFE) return std::nullopt;
  auto len8 = c.u8();
  if (!len8) return std::nullopt;
  std::uint64_t length = *len8;
  if (length == 0xFF) {
    auto len16 = c.u16();
    if (!len16) return std::nullopt;
    length = *len16;
    if (length == 0xFFFF) {
      auto len32 = c.u32();
      if (!len32) return std::nullopt;
      length = *len32;
    }
  }
  // Check against what is left before allocating anything.
  if (!c.has(0) || length > (bytes.size() - at) / 2) return std::nullopt;
  std::u16string text;
  text.reserve(static_cast<std::size_t>(length));
  // The length check above guarantees that each u16 read succeeds.
  for (std::uint64_t i = 0; i < length; ++i) text.push_back(static_cast<char16_t>(*c.u16()));
  offset = at;
  return text;
}

std::vector<std::uint8_t> serialiseBackup(const BackupContents& contents) {
  std::vector<std::uint8_t> out;
  out.reserve(contents.image.size() + 128);
  appendArchiveString(out, kBackupSignature);
  appendArchiveString(out, i18n::utf8ToUtf16(contents.date));
  // parseBackup takes exactly memorySize bytes of image, so memorySize has to match the image's
  // size for the bytes to read back the same.
  appendU32(out, static_cast<std::uint32_t>(contents.memorySize));
  appendU32(out, static_cast<std::uint32_t>(contents.reportInterval));
  appendU32(out, static_cast<std::uint32_t>(contents.wheelRate));
  for (std::size_t level = 0; level < contents.dpiX.size(); ++level) {
    appendU32(out, static_cast<std::uint32_t>(contents.dpiX[level]));
    appendU32(out, static_cast<std::uint32_t>(contents.dpiY[level]));
  }
  out.insert(out.end(), contents.image.begin(), contents.image.end());
  return out;
}

BackupParse parseBackup(std::span<const std::uint8_t> bytes) {
  BackupParse result;
  std::size_t offset = 0;
  const auto signature = readArchiveString(bytes, offset);
  if (!signature || *signature != kBackupSignature) {
    result.error = BackupError::NotABackup;
    return result;
  }
  // From here on, every early return reports Corrupt; only a missing or different signature is
  // NotABackup.
  result.error = BackupError::Corrupt;
  const auto date = readArchiveString(bytes, offset);
  if (!date) return result;
  Cursor c(bytes, offset);
  const auto memorySize = c.i32();
  if (!memorySize) return result;
  // Stored before the range check, so a rejected value is still visible to the caller.
  result.memorySize = *memorySize;
  if (!inRange(*memorySize, 64, 0x10000)) return result;

  BackupContents& out = result.contents;
  out.date = i18n::utf16ToUtf8(*date);
  out.memorySize = *memorySize;
  const auto interval = c.i32();
  const auto wheel = c.i32();
  if (!interval || !wheel || !inRange(*interval, 1, 8) || !inRange(*wheel, 0, 255)) return result;
  out.reportInterval = *interval;
  out.wheelRate = *wheel;
  for (std::size_t level = 0; level < out.dpiX.size(); ++level) {
    const auto x = c.i32();
    const auto y = c.i32();
    if (!x || !y || !inRange(*x, 0, 255) || !inRange(*y, 0, 255)) return result;
    out.dpiX[level] = *x;
    out.dpiY[level] = *y;
  }
  const auto size = static_cast<std::size_t>(*memorySize);
  if (!c.has(size)) return result;
  const auto image = c.take(size);
  out.image.assign(image.begin(), image.end());
  // Bytes after the image are not examined.
  result.error = BackupError::None;
  return result;
}

}  // namespace vexmo::settings
