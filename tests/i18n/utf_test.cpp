/*
 * Tests the UTF-8 and UTF-16 helpers. Every byte that cannot start or continue a valid sequence,
 * including overlong forms, encoded surrogates and values above the maximum, becomes one
 * replacement character. A sequence cut short by the end of text or by an ASCII byte becomes one
 * replacement character. The tests also check UTF-16 length counting, little-endian byte
 * conversion with an odd trailing byte, and truncation by UTF-16 units that never splits a
 * surrogate pair.
 */
#include "i18n/utf.h"

#include <gtest/gtest.h>

#include <string>

namespace vexmo::i18n {
namespace {

struct Utf8Case {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};

class Utf8ToUtf16Test : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ToUtf16Test, Converts) {
  EXPECT_EQ(utf8ToUtf16(GetParam().utf8), GetParam().utf16);
  // utf16Length must match the size of the full conversion, invalid bytes included.
  EXPECT_EQ(utf16Length(GetParam().utf8), GetParam().utf16.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToUtf16Test,
    testing::Values(Utf8Case{"Empty", "", u""}, Utf8Case{"Ascii", "Mode 1", u"Mode 1"},
                    Utf8Case{"TwoThreeFourBytes", "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80",
                             u"\u00E9\u65E5\U0001F600"},
                    Utf8Case{"LoneContinuation", "a\x80z", u"a\uFFFDz"},
                    Utf8Case{"OverlongSlash", "\xC0\xAF", u"\uFFFD\uFFFD"},
                    Utf8Case{"OverlongThreeByte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
                    Utf8Case{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
                    Utf8Case{"AboveMaximum", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                    Utf8Case{"CutAtEnd", "ab\xE6\x97", u"ab\uFFFD"},
                    Utf8Case{"CutBeforeAscii", "\xF0\x9F\x98z", u"\uFFFDz"},
                    Utf8Case{"InvalidLeadBytes", "\xF5\xFF", u"\uFFFD\uFFFD"}),
    [](const auto& info) { return info.param.name; });

TEST(Utf16ToUtf8Test, UnpairedSurrogatesBecomeReplacement) {
  EXPECT_EQ(utf16ToUtf8(u"\U0001F600x"), "\xF0\x9F\x98\x80x");
  const std::u16string loneHigh{u'a', static_cast<char16_t>(0xD83D), u'b'};
  const std::u16string loneLow{static_cast<char16_t>(0xDE00)};
  const std::u16string highAtEnd{static_cast<char16_t>(0xD83D)};
  EXPECT_EQ(utf16ToUtf8(loneHigh),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(utf16ToUtf8(loneLow), "\xEF\xBF\xBD");
  // A high surrogate with nothing after it is unpaired too.
  EXPECT_EQ(utf16ToUtf8(highAtEnd), "\xEF\xBF\xBD");
}

TEST(Utf16LittleEndianTest, RoundTripsAndHandlesOddByte) {
  const std::string text = "Vexmo \xE6\x97\xA5\xF0\x9F\x98\x80";
  const auto bytes = utf8ToUtf16LittleEndian(text);
  // Six ASCII units, one unit for the three-byte sequence and two for the supplementary character
  // make 9 units, at 2 bytes each.
  ASSERT_EQ(bytes.size(), 2u * 9);
  EXPECT_EQ(bytes[0], 'V');
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(utf8FromUtf16LittleEndian(bytes), text);
  const std::vector<std::uint8_t> odd{'A', 0, 'B'};
  // The unpaired final byte becomes one replacement character after the whole unit.
  EXPECT_EQ(utf8FromUtf16LittleEndian(odd), "A\xEF\xBF\xBD");
}

TEST(TruncateTest, CountsUtf16UnitsAndKeepsPairsWhole) {
  const std::string text =
      "ab\xF0\x9F\x98\x80"
      "c";  // a b U+1F600 c: 5 units
  EXPECT_EQ(truncateToUtf16Units(text, 5), text);
  EXPECT_EQ(truncateToUtf16Units(text, 4), "ab\xF0\x9F\x98\x80");
  // At a limit of 4 the pair fits as units 3 and 4. At 3 only its first half would fit, so the
  // whole character is dropped.
  EXPECT_EQ(truncateToUtf16Units(text, 3), "ab");
  EXPECT_EQ(truncateToUtf16Units(text, 0), "");
  EXPECT_EQ(toValidUtf8("x\xFFy"), "x\xEF\xBF\xBDy");
}

}  // namespace
}  // namespace vexmo::i18n
