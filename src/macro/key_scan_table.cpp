/*
 * Turns the embedded UTF-16LE resource into a 255-entry array from HID usage to scan code, and
 * answers lookups in both directions. load decodes the bytes, normalises the line ends and parses
 * each "usage code" line into the array. keyScanTable builds one shared instance on first use, and
 * the free usageForScanCode queries it.
 */
#include "macro/key_scan_table.h"

#include <string>

namespace vexmo::macro {
namespace {

// Leading decimal digits as a number, saturating; 0 when there are none.
std::uint64_t parseDecimal(std::u16string_view text) {
  std::uint64_t value = 0;
  for (const char16_t c : text) {
    if (c < u'0' || c > u'9') break;
    value = value * 10 + static_cast<std::uint64_t>(c - u'0');
    // Capping after each digit keeps the value far from 64-bit overflow. For example, "4294967296"
    // stops at 0xFFFFFFFF.
    if (value > 0xFFFFFFFFu) return 0xFFFFFFFFu;
  }
  return value;
}

}  // namespace

void KeyScanTable::load(std::span<const std::uint8_t> utf16le) {
  codes_.fill(0);
  std::u16string text;
  text.reserve(utf16le.size() / 2);
  // Bytes are paired low byte first, and an odd trailing byte is ignored.
  for (std::size_t i = 0; i + 1 < utf16le.size(); i += 2) {
    text += static_cast<char16_t>(utf16le[i] | utf16le[i + 1] << 8);
  }
  if (!text.empty() && text.front() == u'\xFEFF') text.erase(0, 1);

  std::u16string lines;
  lines.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r') {
      lines += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == u'\n') {
      lines += u'\n';
      ++i;
    }
  }

  std::u16string_view rest(lines);
  while (true) {
    const auto lineBreak = rest.find(u'\n');
    const bool last = lineBreak == std::u16string_view::npos;
    const auto line = rest.substr(0, last ? rest.size() : lineBreak);
    // Only the first space splits usage from code. A line without a space has an empty code, which
    // parses to 0.
    const auto blank = line.find(u' ');
    const auto usageText = line.substr(0, blank);
    auto codeText =
        blank == std::u16string_view::npos ? std::u16string_view{} : line.substr(blank + 1);
    // Extra spaces or tabs before the code are skipped, so "4  30" still reads code 30.
    while (!codeText.empty() &&
           (codeText.front() == u'\n' || codeText.front() == u' ' || codeText.front() == u'\t')) {
      codeText.remove_prefix(1);
    }
    auto usage = parseDecimal(usageText);
    if (usage > 255) usage = 0;
    if (last) break;
    // Usage 255 fails this test and is not stored.
    if (usage < static_cast<std::uint64_t>(kSize)) {
      codes_[usage] = static_cast<std::uint32_t>(parseDecimal(codeText));
    }
    rest.remove_prefix(lineBreak + 1);
  }
}

std::uint32_t KeyScanTable::scanCode(int usage) const {
  if (usage < 0 || usage >= kSize) return 0;
  return codes_[static_cast<std::size_t>(usage)];
}

int KeyScanTable::usageForScanCode(std::uint32_t code) const {
  for (int usage = 0; usage < kSize; ++usage) {
    const auto entry = codes_[static_cast<std::size_t>(usage)];
    // Zero entries mark usages without a code, so looking up code 0 returns 0 instead of the first
    // unmapped usage.
    if (entry != 0 && entry == code) return usage;
  }
  return 0;
}

const KeyScanTable& keyScanTable() {
  // A function-local static is initialised once, even when first calls arrive together, so the
  // resource is parsed a single time per process.
  static const KeyScanTable table = [] {
    KeyScanTable loaded;
    loaded.load(keyScanTableResource());
    return loaded;
  }();
  return table;
}

int usageForScanCode(std::uint32_t code) {
  return keyScanTable().usageForScanCode(code);
}

}  // namespace vexmo::macro
