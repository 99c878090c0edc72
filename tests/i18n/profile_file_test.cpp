/*
 * Tests the profile reader and writer: parsing of bracketed sections and key=value lines, in-place
 * edits by set, the readProfileString and writeProfileString file helpers, and profileInt. Each
 * read and write case is run once per encoding: encodeAs turns the same UTF-8 text into the file
 * bytes, and the result of bytes() is compared with the encoded expectation. This checks encoding
 * detection, lookup rules and byte preservation together. The disk tests use TempFolderTest, so
 * every test gets its own empty folder.
 */
#include "i18n/profile_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "i18n/temp_folder.h"
#include "i18n/utf.h"

namespace vexmo::i18n {
namespace {

// The same text as the bytes of a file in the given encoding.
std::string encodeAs(TextEncoding encoding, std::string_view utf8) {
  // Produces what a file in that encoding would hold, so one UTF-8 case text serves all three
  // encodings and the expected bytes are built the same way as the input.
  switch (encoding) {
    case TextEncoding::Utf8:
      return std::string(utf8);
    case TextEncoding::Utf8WithBom:
      // These are the UTF-8 byte order mark bytes; the UTF-16 branch below instead prefixes the
      // little-endian mark to the converted code units.
      return "\xEF\xBB\xBF" + std::string(utf8);
    case TextEncoding::Utf16LittleEndian: {
      const auto bytes = utf8ToUtf16LittleEndian(utf8);
      return "\xFF\xFE" + std::string(bytes.begin(), bytes.end());
    }
  }
  // Reached only for a value outside the three enumerators, and then gives empty bytes.
  return {};
}

// The order here fixes the test name suffix: a case's index modulo 3 is this array's position, so
// 0 is Utf8, 1 is Utf8WithBom and 2 is Utf16LittleEndian.
constexpr TextEncoding kEncodings[] = {TextEncoding::Utf8, TextEncoding::Utf8WithBom,
                                       TextEncoding::Utf16LittleEndian};

struct ReadCase {
  const char* name;
  std::string file;
  std::string section;
  std::string key;
  // An empty optional means the lookup must fail, so value() gives nothing and read() falls back
  // to its default.
  std::optional<std::string> expected;
};

// Names match without regard to case, and blanks around names are ignored, so the " s" and "k "
// lookups still hit. Quotes are stripped only as one matching pair of double quotes around the
// whole value. Only the first section of a name and the first line of a key count.
const ReadCase kReadCases[] = {
    {"Plain", "[LANG]\r\nid=1041\r\n", "LANG", "id", "1041"},
    {"CaseOfSectionAndKey", "[lang]\nID=5\n", "LANG", "id", "5"},
    {"BlanksAroundValue", "[s]\nk =  \t hello  world \t \n", "s", "k", "hello  world"},
    {"BlanksAroundNames", "  [ s ]  \n  k\t= v\n", " s", "k ", "v"},
    {"QuotesDropped", "[s]\nk=\"  quoted  \"\n", "s", "k", "  quoted  "},
    {"OnlyOnePairOfQuotes", "[s]\nk=\"\"x\"\"\n", "s", "k", "\"x\""},
    {"UnbalancedQuoteKept", "[s]\nk=\"x\n", "s", "k", "\"x"},
    {"LoneQuoteKept", "[s]\nk=\"\n", "s", "k", "\""},
    {"SingleQuotesKept", "[s]\nk='x'\n", "s", "k", "'x'"},
    {"EmptyValue", "[s]\nk=\n", "s", "k", ""},
    {"EqualsInValue", "[s]\nk=a=b\n", "s", "k", "a=b"},
    {"MissingKey", "[s]\nk=1\n", "s", "j", std::nullopt},
    {"MissingSection", "[s]\nk=1\n", "t", "k", std::nullopt},
    {"KeyOfOtherSection", "[a]\nk=1\n[b]\nj=2\n", "b", "k", std::nullopt},
    {"FirstKeyWins", "[s]\nk=1\nk=2\n", "s", "k", "1"},
    {"FirstSectionOnly", "[s]\nk=1\n[S]\nm=3\n", "s", "m", std::nullopt},
    {"LineWithoutEquals", "[s]\nk\n", "s", "k", std::nullopt},
    {"CommentLine", "[s]\n;k=1\n", "s", ";k", std::nullopt},
    {"KeyBeforeAnySection", "k=v\n[s]\n", "s", "k", std::nullopt},
    {"CarriageReturnLines", "[s]\rk=v\r", "s", "k", "v"},
    {"NoFinalLineBreak", "[s]\nk=v", "s", "k", "v"},
    {"NonAsciiText", "[1041]\nmsg_str1=\xE3\x83\x87\xE3\x83\x90\xE3\x82\xA4\xE3\x82\xB9:\n", "1041",
     "MSG_STR1", "\xE3\x83\x87\xE3\x83\x90\xE3\x82\xA4\xE3\x82\xB9:"},
    {"BackslashesKept", "[s]\nk=a\\r\\nb\n", "s", "k", "a\\r\\nb"},
};

class ProfileReadTest : public testing::TestWithParam<std::tuple<ReadCase, TextEncoding>> {};

TEST_P(ProfileReadTest, FollowsTheProfileRules) {
  const auto& [c, encoding] = GetParam();
  // The encoding is detected from the leading bytes alone: a UTF-8 or UTF-16 byte order mark, else
  // plain UTF-8.
  const ProfileFile file = ProfileFile::fromBytes(encodeAs(encoding, c.file));
  EXPECT_EQ(file.encoding(), encoding);
  EXPECT_EQ(file.value(c.section, c.key), c.expected);
  // "@def" is the fallback that read() must return whenever value() finds nothing.
  EXPECT_EQ(file.read(c.section, c.key, "@def"), c.expected.value_or("@def"));
  EXPECT_EQ(file.bytes(), encodeAs(encoding, c.file));  // parsing alone changes nothing
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileReadTest,
                         testing::Combine(testing::ValuesIn(kReadCases),
                                          testing::ValuesIn(kEncodings)),
                         [](const auto& info) {
                           // Combine varies the encoding fastest, so for example the
                           // Utf16LittleEndian run of "Plain" is index 2 and is named "Plain_2".
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::to_string(info.index % 3);
                         });

TEST(ProfileReadTest, ValuesAreCutAt999Utf16Units) {
  // 1200 units is well past the 999-unit cap, so both the stored value and an over-long default
  // get cut.
  const std::string longValue(1200, 'x');
  // A character outside the basic plane straddling the cut goes whole.
  const std::string straddling = std::string(998, 'y') + "\xF0\x9F\x98\x80" + "zz";
  for (const TextEncoding encoding : kEncodings) {
    const ProfileFile file = ProfileFile::fromBytes(
        encodeAs(encoding, "[s]\na=" + longValue + "\nb=\"" + straddling + "\"\n"));
    // The 998 y's take units 1 to 998, and the pair takes 999 and 1000. Cutting at 999 would split
    // the pair, so it goes and 998 y's remain. The quotes around b are stripped before the cut.
    EXPECT_EQ(file.value("s", "a"), std::string(999, 'x'));
    EXPECT_EQ(file.value("s", "b"), std::string(998, 'y'));
    EXPECT_EQ(file.read("s", "missing", longValue), std::string(999, 'x'));
  }
}

TEST(ProfileReadTest, InvalidTextBecomesReplacementCharacters) {
  // The literal is split after the invalid byte, because a b written straight after a \x escape
  // would be read as another hex digit.
  EXPECT_EQ(ProfileFile::fromBytes("[s]\nk=a\xFF"
                                   "b\n")
                .value("s", "k"),
            "a\xEF\xBF\xBD"
            "b");
  // UTF-16 with a lone surrogate and an odd final byte.
  const std::string utf16 = std::string("\xFF\xFE[\0s\0]\0\n\0k\0=\0\x3D\xD8v\0", 18) + "\x41";
  // The lone surrogate and the unpaired final byte each become one replacement character, with the
  // v kept between them.
  EXPECT_EQ(ProfileFile::fromBytes(utf16).value("s", "k"), "\xEF\xBF\xBDv\xEF\xBF\xBD");
}

TEST(ProfileReadTest, ListsSectionsAndKeysOnce) {
  const ProfileFile file =
      ProfileFile::fromBytes("[1041]\nb=1\nA=2\na=3\n;c=4\n\n[SET]\nx=1\n[set]\ny=2\n");
  // "[set]" repeats "[SET]" without regard to case, so it is listed once under its first spelling.
  EXPECT_EQ(file.sections(), (std::vector<std::string>{"1041", "SET"}));
  // "a" repeats "A" and ";c" is a comment, so only the first spellings of distinct keys appear, in
  // file order.
  EXPECT_EQ(file.keys("1041"), (std::vector<std::string>{"b", "A"}));
  // Only the first section of a name is read, so y, which sits under the later "[set]", is not
  // listed.
  EXPECT_EQ(file.keys("set"), (std::vector<std::string>{"x"}));
  EXPECT_TRUE(file.keys("none").empty());
  EXPECT_TRUE(file.hasSection("Set"));
}

struct WriteCase {
  const char* name;
  std::string before;
  std::string section;
  std::string key;
  std::string value;
  std::string after;
};

// An existing key line is rewritten as key=value with the blanks dropped and the key's original
// case kept. A new key goes after the section's last key line, before any blank separator. A new
// section follows the file's own line breaks, or CR LF in an empty file. A missing final line
// break is added before anything is appended.
const WriteCase kWriteCases[] = {
    {"ReplacesOnlyThatLine",
     "; top\r\n[LANG]\r\nid = 1033 \r\nother=x\r\n\r\n[SET]\r\nrecord_key=68\r\n", "LANG", "id",
     "1041", "; top\r\n[LANG]\r\nid=1041\r\nother=x\r\n\r\n[SET]\r\nrecord_key=68\r\n"},
    {"KeepsSpellingOfKey", "[Lang]\r\nID=1\r\n", "LANG", "id", "2", "[Lang]\r\nID=2\r\n"},
    {"AddsKeyBeforeSeparator", "[LANG]\r\nid=1\r\n\r\n[SET]\r\nx=1\r\n", "lang", "k", "v",
     "[LANG]\r\nid=1\r\nk=v\r\n\r\n[SET]\r\nx=1\r\n"},
    {"AddsKeyToHeaderOnlySection", "[LANG]\r\n[SET]\r\n", "LANG", "id", "3",
     "[LANG]\r\nid=3\r\n[SET]\r\n"},
    {"AddsKeyAfterUnterminatedLine", "[LANG]\r\nid=1", "LANG", "k", "v",
     "[LANG]\r\nid=1\r\nk=v\r\n"},
    {"AddsSectionWithFileLineBreaks", "[SET]\nx=1", "LANG", "id", "5",
     "[SET]\nx=1\n\n[LANG]\nid=5\n"},
    {"AddsSectionToEmptyFile", "", "LANG", "id", "1041", "[LANG]\r\nid=1041\r\n"},
    {"WritesEmptyValue", "[LANG]\r\nid=1041\r\n", "LANG", "id", "", "[LANG]\r\nid=\r\n"},
    {"WritesValueVerbatim", "[LANG]\r\n", "LANG", "id", "abc", "[LANG]\r\nid=abc\r\n"},
    {"WritesNonAscii", "[s]\r\n", "s", "k", "\xED\x95\x9C", "[s]\r\nk=\xED\x95\x9C\r\n"},
};

class ProfileWriteTest : public testing::TestWithParam<std::tuple<WriteCase, TextEncoding>> {};

TEST_P(ProfileWriteTest, ChangesOnlyWhatItMust) {
  const auto& [c, encoding] = GetParam();
  ProfileFile file = ProfileFile::fromBytes(encodeAs(encoding, c.before));
  // ASSERT is used so the byte comparison is skipped when set refuses.
  ASSERT_TRUE(file.set(c.section, c.key, c.value));
  EXPECT_EQ(file.bytes(), encodeAs(encoding, c.after));
  EXPECT_EQ(file.value(c.section, c.key), c.value);
  // Re-parsing the written bytes proves the edit reads back the same and has not broken the file's
  // structure.
  EXPECT_EQ(ProfileFile::fromBytes(file.bytes()).value(c.section, c.key), c.value);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileWriteTest,
                         testing::Combine(testing::ValuesIn(kWriteCases),
                                          testing::ValuesIn(kEncodings)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::to_string(info.index % 3);
                         });

// Each refused name or value would make a line that reads back differently, such as a line break,
// an = in a key, a key starting with [ or ;, or ] in a section name. Refusal must leave the bytes
// untouched.
TEST(ProfileWriteTest, RefusesNamesAndValuesThatWouldBreakTheFile) {
  const std::string before = "[s]\r\nk=1\r\n";
  const struct {
    std::string section, key, value;
  } refused[] = {{"", "k", "v"},     {"s", " ", "v"},   {"s", "k", "a\nb"},
                 {"s", "k", "a\rb"}, {"s", "a=b", "v"}, {"s", "[k", "v"},
                 {"s", ";k", "v"},   {"a]b", "k", "v"}, {"s\n", "k", "v"}};
  for (const auto& r : refused) {
    ProfileFile file = ProfileFile::fromBytes(before);
    EXPECT_FALSE(file.set(r.section, r.key, r.value)) << r.section << "/" << r.key;
    EXPECT_EQ(file.bytes(), before);
  }
}

TEST(ProfileWriteTest, KeepsBytesThatAreNotValidText) {
  const std::string before = "[s]\r\nbad=\xFF\xFE\x80\r\nk=1\r\n";
  ProfileFile file = ProfileFile::fromBytes(before);
  ASSERT_TRUE(file.set("s", "k", "2"));
  // Only the edited line is regenerated, so the invalid bytes on the bad line survive rather than
  // becoming replacement characters.
  EXPECT_EQ(file.bytes(), "[s]\r\nbad=\xFF\xFE\x80\r\nk=2\r\n");
}

TEST(ProfileWriteTest, CompletesOddFinalByteOfUtf16File) {
  // The 9 bytes are the byte order mark, three UTF-16 units and one stray byte. Appended text must
  // still land on whole units for the re-read to see both sections.
  ProfileFile file = ProfileFile::fromBytes(std::string("\xFF\xFE[\0s\0]\0\x01", 9));
  ASSERT_TRUE(file.set("LANG", "id", "1"));
  const ProfileFile reread = ProfileFile::fromBytes(file.bytes());
  EXPECT_EQ(reread.value("LANG", "id"), "1");
  EXPECT_EQ(reread.sections(), (std::vector<std::string>{"s", "LANG"}));
}

using ProfileFileOnDiskTest = TempFolderTest;

// A missing file reads as the default. The first write creates the file with CR LF lines, and the
// second adds a section to it.
TEST_F(ProfileFileOnDiskTest, MissingFileGivesDefaultAndWriteCreatesIt) {
  const auto file = folder_ / "set.ini";
  EXPECT_EQ(readProfileString(file, "LANG", "id", "none"), "none");
  ASSERT_TRUE(writeProfileString(file, "LANG", "id", "1041"));
  EXPECT_EQ(contents(file), "[LANG]\r\nid=1041\r\n");
  ASSERT_TRUE(writeProfileString(file, "SET", "record_key", "68"));
  EXPECT_EQ(readProfileString(file, "lang", "ID", "none"), "1041");
  EXPECT_EQ(readProfileString(file, "set", "record_key", "none"), "68");
  // A count of exactly one entry shows the write left no extra file beside set.ini.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_),
                          std::filesystem::directory_iterator()),
            1);  // no temporary file left behind
}

TEST_F(ProfileFileOnDiskTest, Utf16FileStaysUtf16) {
  const auto file = folder_ / "set.ini";
  writeFile("set.ini", encodeAs(TextEncoding::Utf16LittleEndian, "[LANG]\r\nid=1033\r\n"));
  ASSERT_TRUE(writeProfileString(file, "LANG", "id", "1042"));
  // The rewrite keeps the file's UTF-16 encoding and byte order mark.
  EXPECT_EQ(contents(file), encodeAs(TextEncoding::Utf16LittleEndian, "[LANG]\r\nid=1042\r\n"));
  EXPECT_EQ(readProfileString(file, "LANG", "id", ""), "1042");
}

TEST_F(ProfileFileOnDiskTest, RewriteKeepsPermissions) {
  const auto file = folder_ / "set.ini";
  writeFile("set.ini", "[LANG]\r\nid=1\r\n");
  const auto mode = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                    std::filesystem::perms::group_read;
  std::filesystem::permissions(file, mode);
  ASSERT_TRUE(writeProfileString(file, "LANG", "id", "2"));
  // The rewritten file keeps the exact permission bits set before the write.
  EXPECT_EQ(std::filesystem::status(file).permissions(), mode);
}

TEST_F(ProfileFileOnDiskTest, UnusablePathsFailCleanly) {
  // A path under a folder that does not exist and a path naming a folder both fail rather than
  // throw.
  EXPECT_FALSE(writeProfileString(folder_ / "missing" / "set.ini", "LANG", "id", "1"));
  EXPECT_FALSE(writeProfileString(folder_, "LANG", "id", "1"));  // a folder, not a file
  EXPECT_EQ(readProfileString(folder_, "LANG", "id", "d"), "d");
  EXPECT_FALSE(ProfileFile::load(folder_ / "nothing.ini").has_value());
  // Larger than any language or settings file: not read, the default stands.
  writeFile("huge.ini", "[LANG]\r\nid=7\r\n" + std::string(4 * 1024 * 1024, ';'));
  EXPECT_FALSE(ProfileFile::load(folder_ / "huge.ini").has_value());
  EXPECT_EQ(readProfileString(folder_ / "huge.ini", "LANG", "id", "d"), "d");
}

// Leading blanks and one sign are accepted, and parsing stops at the first non-digit. There is no
// hex prefix. Values outside the 32-bit int range give 0 rather than being clamped, while
// -2147483648 itself still fits.
TEST(ProfileIntTest, ReadsLeadingDecimalNumber) {
  const struct {
    const char* text;
    int expected;
  } cases[] = {{"1041", 1041},
               {"  42", 42},
               {"-7", -7},
               {"+9", 9},
               {"1041abc", 1041},
               {"abc", 0},
               {"", 0},
               {"-", 0},
               {"0x411", 0},
               {"2147483647", 2147483647},
               {"2147483648", 0},
               {"-2147483648", -2147483648LL},
               {"99999999999999999999", 0}};
  for (const auto& c : cases) EXPECT_EQ(profileInt(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace vexmo::i18n
