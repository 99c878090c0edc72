/*
 * Tests formatText, a printf-style formatter, with table-driven pairs of expected and actual
 * strings. The first table covers the directives the language texts use, plus flags, width,
 * precision, star arguments and length modifiers. The second checks that missing, extra or wrongly
 * typed arguments and malformed directives still give defined text. The last checks show that huge
 * widths or precisions give output of a fixed, capped length.
 */
#include "i18n/format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace vexmo::i18n {
namespace {

// One expectation: the string wanted and what formatText returned. Both are built when the array
// is initialised, so each case is a plain pair.
struct FormatCase {
  std::string expected;
  std::string actual;
};

TEST(FormatTest, DirectivesOfTheLanguageTexts) {
  const FormatCase cases[] = {
      {"Remaining: 7900 B , Total: 8192 B",
       formatText("Remaining: %d B , Total: %d B", 7900, 8192)},
      {"id: 0A1F", formatText("id: %04X", 0xA1F)},
      {"id: 1a2b3", formatText("id: %04x", 0x1A2B3)},
      {"Unknown 07", formatText("Unknown %02d", 7)},
      {"Mode 3", formatText("Mode %d", 3)},
      {"62.5%", formatText("%-3.1f%%", 62.5)},
      {"5.0 |", formatText("%-4.1f|", 5.0)},
      {"100.0%", formatText("%-3.1f%%", 100)},
      {"Overwrite macro 'abc' ?", formatText("Overwrite macro '%s' ?", "abc")},
      {"Press F10 to start recording.",
       formatText("Press %s to start recording.", std::string("F10"))},
      {"Mouse Movement (-3 , 12)", formatText("Mouse Movement (%d , %d)", -3, 12)},
      {"0042", formatText("%04d", 42)},
      {"-042", formatText("%04d", -42)},
      {"  -42", formatText("%5d", -42)},
      {"42   |", formatText("%-5d|", 42)},
      {"+42  42", formatText("%+d % d", 42, 42)},
      {"007", formatText("%.3d", 7)},
      {"", formatText("%.0d", 0)},
      {"4294967295 ffffffff", formatText("%u %x", -1, -1)},
      {"18446744073709551615", formatText("%u", std::numeric_limits<std::uint64_t>::max())},
      {"-9223372036854775808", formatText("%d", std::numeric_limits<std::int64_t>::min())},
      {"0x1f 017", formatText("%#x %#o", 31, 15)},
      {"A\xE6\x97\xA5", formatText("%c%c", 'A', 0x65E5)},
      {"   ab|", formatText("%5.2s|", "abc")},
      {"\xE6\x97\xA5\xE6\x9C\xAC |", formatText("%-3s|", "\xE6\x97\xA5\xE6\x9C\xAC")},
      {"3.14159", formatText("%.5f", 3.14159265)},
      {"-0.50", formatText("%.2f", -0.5)},
      {"inf NAN", formatText("%f %F", std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN())},
      {"   12", formatText("%*d", 5, 12)},
      {"ab", formatText("%.*s", 2, "abcdef")},
      {"%", formatText("%%")},
      {"7 8", formatText("%ld %I64d", 7, 8)},
  };
  // EXPECT rather than ASSERT, so one wrong case does not hide the cases after it.
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

// Wrongly typed arguments are converted rather than read as the wrong type. A double for %d is cut
// toward zero (2.9 gives 2, -2.9 gives -2), while a string for %d or a number for %s prints as
// written. Directives with no argument left are copied literally.
TEST(FormatTest, MismatchedArgumentsNeverMisbehave) {
  const FormatCase cases[] = {
      {"Remove macro '12' ?", formatText("Remove macro '%s' ?", 12)},
      {"Wait abc ms", formatText("Wait %d ms", "abc")},
      {"Wait 2 ms", formatText("Wait %d ms", 2.9)},
      {"Set ACC=-2", formatText("Set ACC=%d", -2.9)},
      {"3.000000", formatText("%f", 3)},
      {"18446744073709551615", formatText("%d", 1e300)},
      {"-9223372036854775808", formatText("%d", -1e300)},
      {"0", formatText("%d", std::numeric_limits<double>::quiet_NaN())},
      {"Total: 5 B, %d left", formatText("Total: %d B, %d left", 5)},
      {"%s %n %p %q", formatText("%s %n %p %q")},
      {"1 2", formatText("%d %d", 1, 2, 3)},
      {"trailing %", formatText("trailing %")},
      {"%5", formatText("%5")},
      {"\xEF\xBF\xBD", formatText("%c", -5)},
      {"x\xEF\xBF\xBDy", formatText("x%sy", "\xFF")},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
  // A width of 999999999 does not produce that much text: the output is held to 512 bytes, and a
  // precision of the same size gives 514 bytes.
  EXPECT_EQ(formatText("%999999999d", 1).size(), 512u);
  EXPECT_EQ(formatText("%.999999999f", 1.0).size(), 514u);
}

}  // namespace
}  // namespace vexmo::i18n
