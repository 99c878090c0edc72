/*
 * Checks the pure settings model functions. They turn a button's status and code into a label and
 * back, map function-list entries to stored codes, find the position that holds the last left
 * click, and format DPI, report-rate and profile-name data. Most tests run a table of cases
 * through one free function and stream the inputs so a failing case names itself. Texts comes from
 * one of three sources: default-constructed with the built-in English texts, a lookup by text
 * family and index that returns nullopt to fall back to English, or loaded language tables.
 */
#include "settings/settings_model.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace vexmo::settings {
namespace {

// A default ButtonSetting has status 0 and code 0xFFFF, as the buttonFromMouse test below compares
// it against; every position starts this way in the guard cases.
constexpr ButtonSetting kUnassigned{};
// buttonFromMouse(0x80, code) compares equal to this, so kAssigned is the status the mouse reports
// as 0x80, the bit-7 status the label cases rely on.
constexpr ButtonSetting assigned(std::uint16_t code) {
  return {kAssigned, code};
}

// One expected label for a position and its stored setting; positions are not button ids, so
// position 3 maps to button id 4.
struct LabelCase {
  int position;
  ButtonSetting setting;
  std::string label;
};

// An unassigned position shows its own name, or "Disable" for positions 5 and 6. An assigned code
// found in the function table shows that function, and one equal to a macro's start address shows
// the macro name. Any other assigned code gives an empty label, and a code under status 0 is
// ignored.
TEST(ButtonLabel, FollowsStatusCodeAndPosition) {
  // Each MacroName pairs a macro start address with its name; position 2 assigned 0x0900 finds
  // "Burst" here.
  const std::vector<MacroName> macros{{0x0800, "Combo"}, {0x0900, "Burst"}};
  const Texts texts;
  const LabelCase cases[] = {
      {0, kUnassigned, "Left click"},
      {3, kUnassigned, "Forward"},  // position 3 is button id 4
      {4, kUnassigned, "Backward"},
      {5, kUnassigned, "Disable"},
      {6, kUnassigned, "Disable"},
      {7, kUnassigned, "Tilt left"},
      {9, kUnassigned, "Scroll up"},
      {9, {0x00, 0xFF22}, "Scroll up"},  // a code without bit 7 does not count
      {9, assigned(0xFF22), "Right click"},
      {1, assigned(0xFFCA), "Show/Hide LED"},
      {2, assigned(0x0900), "Burst"},
      {2, assigned(0x0A00), ""},  // neither a function nor a known macro
  };
  for (const auto& c : cases) {
    EXPECT_EQ(buttonLabel(c.position, c.setting, macros, texts), c.label)
        << "position " << c.position << " code " << c.setting.code;
  }
}

// The lookup answers only two family and index pairs. Unassigned position 6 reads func_str entry
// 1, the Disable entry, and position 10 reads button_cap_str entry 10. Position 0 gets nullopt and
// falls back to the English "Left click".
TEST(ButtonLabel, UsesTheLanguageTexts) {
  const Texts texts([](std::string_view family, int index) -> std::optional<std::string> {
    if (family == "func_str" && index == 1) return "Aus";
    if (family == "button_cap_str" && index == 10) return "Runter";
    return std::nullopt;
  });
  const std::vector<MacroName> none;
  EXPECT_EQ(buttonLabel(6, kUnassigned, none, texts), "Aus");
  EXPECT_EQ(buttonLabel(10, kUnassigned, none, texts), "Runter");
  EXPECT_EQ(buttonLabel(0, kUnassigned, none, texts), "Left click");
}

// The function-list entry picked for a position and the setting that must be stored for it.
struct AssignCase {
  int position;
  int listIndex;
  ButtonSetting stored;
};

// Picking the function a position already performs stores kUnassigned rather than its code, so the
// mouse keeps its native behaviour. Examples are entry 2 on position 0, entry 5 on position 3 and
// entry 6 on position 4. The same entry on another position stores its code with kAssigned, for
// instance 0xFF1E for entry 2 on position 5. kDefaultListIndex always stores kUnassigned, while
// kDisableListIndex stores 0xFF00 even on position 0.
TEST(AssignFunction, DefaultAndNaturalCodesReturnTheButtonToItsOwnBehaviour) {
  const AssignCase cases[] = {
      {0, 2, kUnassigned},       // left click on the left button
      {5, 2, assigned(0xFF1E)},  // left click elsewhere
      {3, 5, kUnassigned},       // "Forward" on the forward button
      {4, 5, assigned(0xFF2E)},  // "Forward" on the backward button
      {4, 6, kUnassigned},
      {8, kDefaultListIndex, kUnassigned},
      {0, kDisableListIndex, assigned(0xFF00)},
      {10, 29, assigned(0xFFCA)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(assignFunction(c.position, c.listIndex), c.stored)
        << "position " << c.position << " entry " << c.listIndex;
  }
}

// functionIndexOfCode inverts the function table: 0xFF00 is entry 1, 0xFF1E entry 2, 0xFFCA entry
// 29. A code outside the table, such as the macro address 0x0800, gives nullopt.
TEST(FunctionTable, CodesMapBackToTheirEntries) {
  EXPECT_EQ(functionIndexOfCode(0xFF00), 1);
  EXPECT_EQ(functionIndexOfCode(0xFF1E), 2);
  EXPECT_EQ(functionIndexOfCode(0xFFCA), 29);
  EXPECT_EQ(functionIndexOfCode(0xFFFE), std::nullopt);  // -2 is never a code
  EXPECT_EQ(functionIndexOfCode(0x0800), std::nullopt);
}

// Under status 0 the reported code is thrown away and 0xFFFF recorded, so equality checks
// elsewhere never depend on leftover codes.
TEST(ButtonFromMouse, UnassignedCodeIsRecordedAsFFFF) {
  EXPECT_EQ(buttonFromMouse(0x00, 0x1234), kUnassigned);
  EXPECT_EQ(buttonFromMouse(0x80, 0x1234), assigned(0x1234));
}

// The changes are applied to an array of unassigned settings; disabled is the position expected to
// be locked, or nullopt when none is.
struct GuardCase {
  std::vector<std::pair<int, ButtonSetting>> changes;  // from all unassigned
  std::optional<int> disabled;
};

// A position holds the left click if it is position 0 under status 0, whatever the code, or if it
// has 0xFF1E assigned. The guard names a position only when exactly one holds it. None (position 0
// moved to 0xFF22) and two (positions 0 and 5) both give nullopt, and 0xFF1E under status 0 at
// position 3 does not count.
TEST(LeftClickGuard, DisablesTheOnlyPositionThatKeepsTheLeftClick) {
  const GuardCase cases[] = {
      {{}, 0},
      {{{0, assigned(0xFF22)}, {7, assigned(0xFF1E)}}, 7},
      {{{0, assigned(0xFF22)}}, std::nullopt},
      {{{5, assigned(0xFF1E)}}, std::nullopt},
      {{{0, assigned(0xFF1E)}}, 0},
      {{{0, {0x00, 0xFF22}}}, 0},  // status 0 counts whatever the code
      {{{0, assigned(0xFF22)}, {3, {0x00, 0xFF1E}}}, std::nullopt},
  };
  for (const auto& c : cases) {
    // Value-initialisation makes every position the default unassigned setting before the case's
    // changes go in.
    std::array<ButtonSetting, kPositionCount> buttons{};
    for (const auto& [position, setting] : c.changes) {
      buttons[static_cast<std::size_t>(position)] = setting;
    }
    EXPECT_EQ(leftClickGuard(buttons), c.disabled);
  }
}

// At a step of 100, levels 0 to 3 reset to 4, 8, 16 and 32 steps, that is 400 to 3200. At a step
// of 90 they reset to 5, 10, 20 and 40, that is 450 to 3600. The texts multiply steps by the step
// size: 16 × 100 gives "X:1600". dpiYFromMouse falls back to X when the mouse reports a Y of 0.
TEST(Dpi, ResetDefaultsAndTexts) {
  EXPECT_EQ((std::array{defaultDpiSteps(0, 100), defaultDpiSteps(1, 100), defaultDpiSteps(2, 100),
                        defaultDpiSteps(3, 100)}),
            (std::array{4, 8, 16, 32}));
  EXPECT_EQ((std::array{defaultDpiSteps(0, 90), defaultDpiSteps(1, 90), defaultDpiSteps(2, 90),
                        defaultDpiSteps(3, 90)}),
            (std::array{5, 10, 20, 40}));
  EXPECT_EQ(dpiXText(16, 100), "X:1600");
  EXPECT_EQ(dpiYText(5, 90), "Y:450");
  EXPECT_EQ(dpiYFromMouse(12, 0), 12);
  EXPECT_EQ(dpiYFromMouse(12, 7), 7);
}

// The low hex digit holds the interval and the high one the angle snap, so 0x63 is interval 3 with
// snap 6; a stored interval of 0 reads as 1. With snap unsupported the encoder clears the high
// digit (0x03), and snap 0 with interval 2 gives 0x02.
TEST(ReportConfig, DecodesAndEncodesTheRegister) {
  EXPECT_EQ(decodeReportConfig(0x63).interval, 3);
  EXPECT_EQ(decodeReportConfig(0x63).angleSnap, 6);
  EXPECT_EQ(decodeReportConfig(0x00).interval, 1);
  EXPECT_EQ(encodeReportConfig(6, 3, true), 0x63);
  EXPECT_EQ(encodeReportConfig(6, 3, false), 0x03);
  EXPECT_EQ(encodeReportConfig(0, 2, true), 0x02);
  // Each rate is 1000 divided by the interval and truncated: 1000 / 3 gives 333 and 1000 / 7 gives
  // 142.
  const std::array<const char*, 8> rates{"1000   Hz", "500   Hz", "333   Hz", "250   Hz",
                                         "200   Hz",  "166   Hz", "142   Hz", "125   Hz"};
  for (int interval = 1; interval <= 8; ++interval) {
    EXPECT_EQ(reportRateText(interval), rates[static_cast<std::size_t>(interval - 1)]);
  }
}

TEST(WheelRate, OnlyTheTwoFamiliesHaveIt) {
  EXPECT_TRUE(hasWheelRate("rv9"));
  EXPECT_TRUE(hasWheelRate("rv10"));
  EXPECT_FALSE(hasWheelRate("za6"));
  EXPECT_FALSE(hasWheelRate("ra19"));
}

// Lays UTF-16 code units into a read-sized buffer, low byte first, over a fill byte. A unit whose
// second byte would not fit is dropped.
std::array<std::uint8_t, kProfileNameReadBytes> slotBytes(std::u16string_view units,
                                                          std::uint8_t fill = 0) {
  std::array<std::uint8_t, kProfileNameReadBytes> bytes{};
  bytes.fill(fill);
  for (std::size_t i = 0; i < units.size() && 2 * i + 1 < bytes.size(); ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(units[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(units[i] >> 8);
  }
  return bytes;
}

// Decoding stops at a zero unit or at 0xFFFF, which is what erased bytes with fill 0xFF look like.
// It also stops after seven units. Non-ASCII units come out as UTF-8.
TEST(ProfileName, ReadsAsStored) {
  EXPECT_EQ(decodeProfileName(slotBytes(u"", 0xFF)), "");
  EXPECT_EQ(decodeProfileName(slotBytes(u"Game")), "Game");
  // A name written 14 bytes long runs into the next slot and still reads
  // back whole: seven code units, the eighth is not part of it.
  EXPECT_EQ(decodeProfileName(slotBytes(u"Shooter2")), "Shooter");
  EXPECT_EQ(decodeProfileName(slotBytes(u"\u30DE\u30A6\u30B9")), "\u30DE\u30A6\u30B9");
  EXPECT_EQ(decodeProfileName(slotBytes(u"\xFFFF\xFFFF")), "");
  EXPECT_EQ(decodeProfileName(slotBytes(u"Ab", 0xFF)), "Ab");  // erased tail
}

// An empty name shows the caption_str entry 8 word and the one-based profile number: profile 2
// gives "Mode 3".
TEST(ProfileName, EmptyNameShowsTheModeWord) {
  const Texts texts;
  EXPECT_EQ(profileDisplayName(2, "", texts), "Mode 3");
  EXPECT_EQ(profileDisplayName(2, "Work", texts), "Work");
  const Texts german([](std::string_view family, int index) -> std::optional<std::string> {
    if (family == "caption_str" && index == 8) return "Modus";
    return std::nullopt;
  });
  EXPECT_EQ(profileDisplayName(0, "", german), "Modus 1");
}

// kept is the name after limiting to the slot; bytes is the length of the encoded write.
struct NameWriteCase {
  int profile;
  std::string name;
  std::string kept;
  std::size_t bytes;
};

// Profiles below the last keep five code units and write 12 bytes: ten of name and a two-byte zero
// terminator. The last profile keeps seven units and writes 14 bytes with no terminator, relying
// on the seven-unit read cap. Slots sit 12 bytes apart, so 0xFFE5 − 0xFFB5 = 0x30 = 4 × 12. A
// surrogate pair is kept only whole: "Abcd" plus the pair needs six units and loses the pair,
// while "Abc" plus the pair fits in five.
TEST(ProfileName, WritesStayInsideTheirSlot) {
  const NameWriteCase cases[] = {
      {0, "Work", "Work", 12},
      {3, "Shooter", "Shoot", 12},
      {4, "Shooter", "Shooter", 14},
      {4, "Shooters", "Shooter", 14},
      {1, "", "", 12},
      // A character outside the basic plane takes two code units and is
      // never cut in half.
      {2, "Abcd\xF0\x9F\x8E\xAE", "Abcd", 12},
      {2, "Abc\xF0\x9F\x8E\xAE", "Abc\xF0\x9F\x8E\xAE", 12},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(limitProfileName(c.profile, c.name), c.kept) << c.name;
    const std::vector<std::uint8_t> bytes = encodeProfileName(c.profile, c.name);
    ASSERT_EQ(bytes.size(), c.bytes);
    // The slot ends with a zero code unit unless it is the last one, and it
    // reads back as the kept name.
    if (c.profile < kProfileCount - 1) {
      EXPECT_EQ(bytes[10], 0);
      EXPECT_EQ(bytes[11], 0);
    }
    std::array<std::uint8_t, kProfileNameReadBytes> read{};
    read.fill(0x41);  // whatever follows in the next slot
    // Only the encoded prefix is overwritten, so the decoder must stop on the terminator or the
    // length cap, not on the 0x41 fill.
    std::copy(bytes.begin(), bytes.end(), read.begin());
    EXPECT_EQ(decodeProfileName(read), c.kept) << c.name;
  }
  EXPECT_EQ(profileNameLimit(0), 5);
  EXPECT_EQ(profileNameLimit(4), 7);
  EXPECT_EQ(profileNameAddress(0), 0xFFB5);
  EXPECT_EQ(profileNameAddress(4), 0xFFE5);
}

}  // namespace
}  // namespace vexmo::settings

#include "i18n/language_tables.h"

namespace vexmo::settings {
namespace {

// fromLanguageTables draws functions, position names, the mode word and messages from the loaded
// tables; the checks use the default English tables.
TEST(Texts, ComeFromTheLanguageTables) {
  const i18n::LanguageTables tables;  // the built-in English tables
  const Texts texts = Texts::fromLanguageTables(tables);
  EXPECT_EQ(texts.functionName(29), "Show/Hide LED");
  EXPECT_EQ(texts.positionName(5), "Vexmo Button 1");
  EXPECT_EQ(texts.defaultProfileName(4), "Mode 5");
  EXPECT_EQ(texts.message(14), "All setting will lose, continue?");
  EXPECT_EQ(texts.message(13), "Reset");
}

// An empty value in the file overrides English with empty text rather than falling back. The
// default profile name then becomes just a space and the number, " 2". Entries next to the blanked
// ones keep their English texts.
TEST(Texts, AnEmptyValueInTheLanguageFileBlanksTheText) {
  const auto file = i18n::ProfileFile::fromBytes(
      "[1033]\r\nfunc_str3=\r\nbutton_cap_str4=\r\ncaption_str8=\r\nmacro_str6=\r\n");
  const i18n::LanguageTables tables = i18n::loadLanguageTables(file, i18n::kLanguageEnglish);
  const Texts texts = Texts::fromLanguageTables(tables);
  EXPECT_EQ(texts.functionName(3), "");
  EXPECT_EQ(texts.positionName(4), "");
  EXPECT_EQ(texts.defaultProfileName(1), " 2");
  EXPECT_EQ(tables.text("macro_str", 6), "") << "the macro texts agree";
  // The neighbours keep their English texts.
  EXPECT_EQ(texts.functionName(2), "Left click");
  EXPECT_EQ(texts.positionName(3), "Forward");
}

}  // namespace
}  // namespace vexmo::settings
