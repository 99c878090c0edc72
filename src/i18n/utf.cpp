/*
 * Converts text between UTF-8, UTF-16 code units and UTF-16LE byte sequences. Each conversion
 * decodes one code point at a time and then re-encodes it. Bad input becomes U+FFFD, so the output
 * is always well-formed. The UTF-16 length and truncation functions count each code point as one
 * or two units, the same way appendUtf16 writes them.
 */
#include "i18n/utf.h"

#include <limits>

namespace vexmo::i18n {

namespace {

bool isHighSurrogate(char32_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
bool isLowSurrogate(char32_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}

// Expects a code point no higher than U+10FFFF. For example, U+1F600 becomes 0xF600 after
// subtracting 0x10000; its high ten bits (0x3D) give 0xD83D and its low ten bits (0x200) give
// 0xDE00.
void appendUtf16(std::u16string& out, char32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

// Decodes one code point from UTF-16 at units[pos], advancing pos.
char32_t decodeUtf16(std::u16string_view units, std::size_t& pos) {
  // The caller guarantees pos < size. A high surrogate followed by a low one is combined: D83D
  // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high surrogate without a following low
  // one consumes only itself, so the next unit is decoded on its own.
  const char32_t first = units[pos++];
  if (isHighSurrogate(first)) {
    if (pos < units.size() && isLowSurrogate(units[pos])) {
      const char32_t second = units[pos++];
      return 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
    }
    return kReplacementCharacter;
  }
  if (isLowSurrogate(first)) return kReplacementCharacter;
  return first;
}

}  // namespace

char32_t decodeUtf8(std::string_view utf8, std::size_t& pos) {
  const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
  // Lead bytes 0x80–0xC1 and 0xF5–0xFF fall to the last branch. That covers stray continuation
  // bytes and the leads that could only start overlong or out-of-range forms; each of them costs
  // one byte.
  const unsigned char lead = byteAt(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  std::size_t extra = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  char32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    cp = lead & 0x0F;
    // Narrowing the second byte's range rejects overlong three-byte forms under E0 and encoded
    // surrogates D800–DFFF under ED.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    cp = lead & 0x07;
    // Narrowing the second byte's range rejects overlong four-byte forms under F0 and values above
    // U+10FFFF under F4.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    ++pos;
    return kReplacementCharacter;
  }
  ++pos;
  for (std::size_t i = 0; i < extra; ++i) {
    // On a cut or bad sequence, pos stays on the offending byte, so the next call decodes it
    // afresh. The bytes already consumed yield a single U+FFFD.
    if (pos >= utf8.size()) return kReplacementCharacter;
    const unsigned char b = byteAt(pos);
    // Only the second byte has a narrowed range; the others are plain
    // continuation bytes.
    const unsigned char lo = i == 0 ? low : 0x80;
    const unsigned char hi = i == 0 ? high : 0xBF;
    if (b < lo || b > hi) return kReplacementCharacter;
    // Accumulates six bits per byte. For example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    cp = (cp << 6) | (b & 0x3F);
    ++pos;
  }
  return cp;
}

void appendUtf8(std::string& out, char32_t cp) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacementCharacter;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    // Example: 0x20AC is written as E2 82 AC.
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::u16string utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // The UTF-16 result never has more units than the input has bytes, because one byte gives at
  // most one unit and four bytes give two units.
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) appendUtf16(out, decodeUtf8(utf8, pos));
  return out;
}

std::string utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t pos = 0; pos < utf16.size();) appendUtf8(out, decodeUtf16(utf16, pos));
  return out;
}

// Byte pairs are read low byte first, so 41 00 gives 0x0041. The units are not checked here;
// unpaired surrogates are only replaced when the result goes through utf16ToUtf8.
std::u16string utf16FromLittleEndian(std::span<const std::uint8_t> bytes) {
  std::u16string out;
  out.reserve(bytes.size() / 2 + 1);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    out.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  }
  if (bytes.size() % 2 != 0) out.push_back(static_cast<char16_t>(kReplacementCharacter));
  return out;
}

std::vector<std::uint8_t> utf16ToLittleEndian(std::u16string_view utf16) {
  std::vector<std::uint8_t> out;
  out.reserve(utf16.size() * 2);
  // Copies units as they are, with no validation.
  for (const char16_t unit : utf16) {
    out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  return out;
}

std::string utf8FromUtf16LittleEndian(std::span<const std::uint8_t> bytes) {
  return utf16ToUtf8(utf16FromLittleEndian(bytes));
}

std::vector<std::uint8_t> utf8ToUtf16LittleEndian(std::string_view utf8) {
  return utf16ToLittleEndian(utf8ToUtf16(utf8));
}

std::string toValidUtf8(std::string_view utf8) {
  // With an unlimited budget nothing is cut off, so this only decodes and re-encodes, turning
  // every invalid sequence into U+FFFD.
  return truncateToUtf16Units(utf8, std::numeric_limits<std::size_t>::max());
}

std::size_t utf16Length(std::string_view utf8) {
  std::size_t units = 0;
  // A U+FFFD from invalid input counts as one unit.
  for (std::size_t pos = 0; pos < utf8.size();) units += decodeUtf8(utf8, pos) >= 0x10000 ? 2 : 1;
  return units;
}

std::string truncateToUtf16Units(std::string_view utf8, std::size_t maxUnits) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t units = 0;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const char32_t cp = decodeUtf8(utf8, pos);
    const std::size_t width = cp >= 0x10000 ? 2 : 1;
    // Stops at the first character that does not fit. With maxUnits 3, "ab😀" keeps "ab", since the
    // emoji would bring the count to 4.
    if (units + width > maxUnits) break;
    units += width;
    appendUtf8(out, cp);
  }
  return out;
}

}  // namespace vexmo::i18n
