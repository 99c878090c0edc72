// Conversions between the UTF-8 text used everywhere inside the program and
// the UTF-16 text found at its edges (profile files, names stored in the
// mouse, backup and macro files). Every function accepts any input: invalid
// sequences become U+FFFD, nothing throws and nothing reads out of bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexmo::i18n {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// UTF-8 to UTF-16. Overlong forms, encoded surrogates, values above U+10FFFF,
// stray continuation bytes and cut sequences each become one U+FFFD.
std::u16string utf8ToUtf16(std::string_view utf8);

// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view utf16);

// Bytes in UTF-16LE order (no byte-order mark handling) to code units; a
// trailing odd byte becomes U+FFFD.
std::u16string utf16FromLittleEndian(std::span<const std::uint8_t> bytes);

// Code units to UTF-16LE bytes.
std::vector<std::uint8_t> utf16ToLittleEndian(std::u16string_view utf16);

// The same conversions with UTF-8 on the program side.
std::string utf8FromUtf16LittleEndian(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> utf8ToUtf16LittleEndian(std::string_view utf8);

// The same text with every invalid sequence replaced by U+FFFD.
std::string toValidUtf8(std::string_view utf8);

// Length of a UTF-8 text in UTF-16 code units (what "14 characters" means for
// texts stored as UTF-16), invalid sequences counted as U+FFFD.
std::size_t utf16Length(std::string_view utf8);

// The longest prefix of a UTF-8 text that fits in maxUnits UTF-16 code units,
// never splitting a character (a pair of surrogates stays whole or goes).
// Invalid sequences in the kept part come back as U+FFFD.
std::string truncateToUtf16Units(std::string_view utf8, std::size_t maxUnits);

// Decodes one code point starting at utf8[pos] and advances pos past it (at
// least one byte). Returns U+FFFD for an invalid sequence.
char32_t decodeUtf8(std::string_view utf8, std::size_t& pos);

// Appends the UTF-8 form of a code point; surrogates and values above
// U+10FFFF are written as U+FFFD.
void appendUtf8(std::string& out, char32_t codePoint);

}  // namespace vexmo::i18n
