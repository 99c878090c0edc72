/*
 * Tests that turn 32-bit macro instruction words into display text, colour and a kind number, name
 * consumer usages and keyboard usages, and map usages to scan codes through a table loaded from a
 * UTF-16 resource. The kind depends only on the low byte of a word. The text depends on the
 * language tables and on a callback that names keys. Key names come from a chain: the usage goes
 * through the scan table to a scan code, then to a name parameter, and the platform text function
 * names that parameter. The tests below cover each link of that chain and the whole chain.
 */
#include "macro/macro_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "macro/key_scan_table.h"
#include "platform/keynames/key_names.h"

namespace vexmo::macro {
namespace {

// Writes each code unit low byte first, after an optional FF FE byte order mark, so u"4" becomes
// 0x34, 0x00.
std::vector<std::uint8_t> utf16(const std::u16string& text, bool bom) {
  std::vector<std::uint8_t> bytes;
  if (bom) bytes = {0xFF, 0xFE};
  for (const char16_t c : text) {
    bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return bytes;
}

// Default-constructed language tables supply the built-in English texts expected in the cases
// below.
RenderedInstruction render(std::uint32_t value) {
  return renderMacroInstruction(value, i18n::LanguageTables(), platform::keyNameText);
}

TEST(MacroText, RendersTheDocumentedExamples) {
  struct Case {
    std::uint32_t value;
    std::string text;
    std::optional<std::uint32_t> colour;
    int kind;
  };
  // The low byte selects the instruction. 0x2C83 is a press of usage 0x2C, 44, named "Space".
  // 0x12C89 waits 0x12C, 300 ms, and 0xFF88 waits 0xFF, 255 ms. Wheel bytes 0x60 to 0x7F hold a
  // signed 5-bit count: 0x6F is 15, 0x70 is -16 and 0x7F is -1. Mouse bytes set one bit per
  // button: 0x23 is 0x20 with bits 1 and 2, giving Left and Right.
  const Case cases[] = {
      {0x183, "Press & hold Keyboard  ", kPressColour, 1},
      {0x2C83, "Press & hold Keyboard  Space", kPressColour, 1},
      {0x4883, "Press & hold Keyboard  Pause", kPressColour, 1},
      {0x5383, "Press & hold Keyboard  Num Lock", kPressColour, 1},
      {0xE484, "Release Keyboard  Right Ctrl", kReleaseColour, 2},
      {0x12C89, "Wait 300 ms", kWaitColour, 0},
      {0xFF88, "Wait 255 ms", kWaitColour, 0},
      {0x85, "Release Consumer-key", kReleaseColour, 1},
      {0xE985, "Press & hold Consumer-key  Volume +", kPressColour, 1},
      {0x12385, "Press & hold Consumer-key  Unknown", kPressColour, 1},
      {0x60, "Wheel Scrolling  0 count(unit)", kPressColour, 8},
      {0x61, "Wheel Scrolling  1 count(unit)", kPressColour, 8},
      {0x6F, "Wheel Scrolling  15 count(unit)", kPressColour, 8},
      {0x70, "Wheel Scrolling  -16 count(unit)", kPressColour, 8},
      {0x7F, "Wheel Scrolling  -1 count(unit)", kPressColour, 8},
      {0x23, "Press & hold mouse button Left Right ", kPressColour, 3},
      {0x3F, "Press & hold mouse button Left Right Middle B4 B5 ", kPressColour, 3},
      {0x48, "Release mouse button B4 ", kReleaseColour, 4},
      {0x04, "Execute one time", std::nullopt, 5},
      {0x05, "Loop mode", std::nullopt, 6},
      {0x06, "Firekey mode", std::nullopt, 7},
      {0x0408, "Jump to address 4", std::nullopt, 10},
      {0x010410, "Set ACC=ACC-1, if ACC!=0 then jump to address 260", std::nullopt, 10},
      {0x0518, "Set ACC=5", std::nullopt, 10},
      {0x00, "Stop", std::nullopt, 10},
      {0x01, "Stop", std::nullopt, 10},
      {0xC7, "System command", std::nullopt, 9},
      {0x80, "Unknown", std::nullopt, 10},
      {0x0981, "Unknown", std::nullopt, 10},
      {0x07, "Unknown", std::nullopt, 10},
  };
  for (const auto& c : cases) {
    // Text and optional colour are compared together, and a failure prints the word in hex.
    EXPECT_EQ(render(c.value), (RenderedInstruction{c.text, c.colour})) << std::hex << c.value;
    // Kind 10 covers jumps, loops, Set ACC, Stop and unknown words alike.
    EXPECT_EQ(macroInstructionKind(static_cast<std::uint8_t>(c.value & 0xFF)), c.kind)
        << std::hex << c.value;
  }
}

// A language whose button text has no "%s", and whose wait text is hostile.
TEST(MacroText, LanguageWithoutPlaceholderAndBrokenFormats) {
  // macro_str13, the button text, has no "%s", and macro_str5, the wait text, holds one "%s"
  // followed by other format specifiers.
  const auto words = i18n::loadLanguageTables(
      i18n::ProfileFile::fromBytes("[1033]\r\nmacro_str13=Down\r\nmacro_str5=%s %d %d %q %\r\n"),
      1033);
  ASSERT_EQ(words.text("macro_str", 13), "Down");
  // Without a placeholder, the button names follow the text: 0x21 gives "Down Left ".
  EXPECT_EQ(renderMacroInstruction(0x21, words, platform::keyNameText).text, "Down Left ");
  // Only the first "%s" takes the 5 ms. Every other specifier stays as literal text.
  EXPECT_EQ(renderMacroInstruction(0x0588, words, platform::keyNameText).text, "5 %d %d %q %");
}

TEST(MacroText, ConsumerNames) {
  const std::pair<std::uint16_t, const char*> cases[] = {
      {0xB0, "Play"},          {0xB7, "Stop"},       {0xCD, "Play/Pause"}, {0xEA, "Volume -"},
      {0x183, "Media Player"}, {0x22A, "Bookmarks"}, {0x00, "Unknown"},    {0xB2, "Unknown"},
  };
  // Usages missing from the name table, such as 0 and 0xB2, give "Unknown".
  for (const auto& [usage, name] : cases) EXPECT_EQ(consumerKeyName(usage), name) << usage;
}

TEST(KeyScanTable, ShippedResourceLoadsByTheRules) {
  const auto resource = keyScanTableResource();
  ASSERT_GE(resource.size(), 4u);
  EXPECT_EQ(resource[0], 0xFF);
  EXPECT_EQ(resource[1], 0xFE);
  // Index size-2 is the low byte of the last code unit.
  EXPECT_NE(resource[resource.size() - 2], '\n');  // no break after the last line
  std::size_t lineBreaks = 0;
  // In UTF-16LE a CR LF pair is a CR low byte at i and an LF low byte at i+2. Counting the breaks
  // plus one gives the line count.
  for (std::size_t i = 2; i + 3 < resource.size(); i += 2) {
    if (resource[i] == '\r' && resource[i + 2] == '\n') ++lineBreaks;
  }
  EXPECT_EQ(lineBreaks + 1, 108u);

  const auto& table = keyScanTable();
  const std::pair<int, std::uint32_t> codes[] = {
      {0, 0},   {4, 30},      {41, 1},   {44, 57},     {67, 68}, {70, 57399}, {72, 197},
      {83, 69}, {101, 57437}, {227, 91}, {231, 57435}, {254, 0}, {255, 0},    {102, 0},
  };
  // 255 maps to 0 because the last line is not stored, and 102 maps to 0 because it has no entry.
  for (const auto& [usage, code] : codes) EXPECT_EQ(table.scanCode(usage), code) << usage;
}

TEST(KeyScanTable, UsageForScanCode) {
  const std::pair<std::uint32_t, int> cases[] = {
      {30, 4},     {43, 49} /* first of 49 and 50 */,
      {68, 67},    {197, 72},
      {69, 83},    {57435, 231},
      {0, 0},      {255, 0} /* last line is not stored */,
      {0xE05C, 0},
  };
  // The reverse lookup returns the first usage that has the code. An absent code gives 0.
  for (const auto& [code, usage] : cases) EXPECT_EQ(usageForScanCode(code), usage) << code;
}

TEST(KeyScanTable, ParsingRules) {
  KeyScanTable table;
  // Lone CRs vanish, blanks and tabs before the code are skipped, a usage
  // above 255 lands on 0, 255 and the last line are not stored.
  table.load(utf16(u"4 \t 30\r\n5 4\r8\r\n300 7\r\n255 9\r\n6 46", true));
  EXPECT_EQ(table.scanCode(4), 30u);
  EXPECT_EQ(table.scanCode(5), 48u);
  EXPECT_EQ(table.scanCode(0), 7u);
  EXPECT_EQ(table.scanCode(6), 0u);
  EXPECT_EQ(table.usageForScanCode(9), 0);

  // A break after the last line lets every line count.
  table.load(utf16(u"6 46\n7 32\n", false));
  EXPECT_EQ(table.scanCode(6), 46u);
  EXPECT_EQ(table.scanCode(7), 32u);
  EXPECT_EQ(table.scanCode(4), 0u);  // loading replaces the table
}

TEST(KeyNames, UsagesNameLikeTheDesktop) {
  const std::pair<int, const char*> cases[] = {
      {4, "A"},
      {30, "1"},
      {40, "Enter"},
      {41, "Esc"},
      {44, "Space"},
      {45, "-"},
      {58, "F1"},
      {67, "F10"},
      {69, "F12"},
      {70, "Prnt Scrn"},
      {71, "Scroll Lock"},
      {72, "Pause"},
      {73, "Insert"},
      {75, "Page Up"},
      {76, "Delete"},
      {78, "Page Down"},
      {79, "Right"},
      {82, "Up"},
      {83, "Num Lock"},
      {84, "Num /"},
      {85, "Num *"},
      {88, "Num Enter"},
      {98, "Num 0"},
      {99, "Num Del"},
      {101, "Application"},
      {224, "Ctrl"},
      {225, "Shift"},
      {226, "Alt"},
      {227, "Left Windows"},
      {228, "Right Ctrl"},
      {229, "Right Shift"},
      {230, "Right Alt"},
      {1, ""},
      {255, ""},
  };
  for (const auto& [usage, name] : cases) {
    // Usages without a name, such as 1 and 255, give an empty string.
    EXPECT_EQ(keyNameForUsage(usage, platform::keyNameText), name) << usage;
  }
}

TEST(KeyNames, ParameterSwapsPauseAndNumLock) {
  // The scan code goes into bits 16 to 23. Codes of 0xE000 and above set bit 24, so 57399 (0xE037)
  // gives 0x01370000. Pause (197) comes out as plain 0x45, while Num Lock (69) gets bit 24.
  EXPECT_EQ(keyNameParameter(197), 0x450000u);
  EXPECT_EQ(keyNameParameter(69), 0x01450000u);
  EXPECT_EQ(keyNameParameter(57399), 0x01370000u);
  EXPECT_EQ(keyNameParameter(91), 0x5B0000u);
  EXPECT_EQ(platform::keyNameText(0x450000), "Pause");
  EXPECT_EQ(platform::keyNameText(0x01450000), "Num Lock");
  // An extended parameter without its own name falls back to the plain key's name.
  EXPECT_EQ(platform::keyNameText(0x012A0000), "Shift");  // extended without own name
}

TEST(KeyNames, RecordingHotkeyNames) {
  const std::pair<std::uint32_t, const char*> cases[] = {{68, "F10"}, {0x1D, "Ctrl"}, {0x3B, "F1"}};
  for (const auto& [makeCode, name] : cases) {
    // A recorded make code such as 0x1D is first turned into a usage through the reverse table,
    // then named.
    EXPECT_EQ(keyNameForUsage(usageForScanCode(makeCode), platform::keyNameText), name);
  }
}

}  // namespace
}  // namespace vexmo::macro
