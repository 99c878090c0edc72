// Checks the language.ini the build places next to the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "i18n/language_tables.h"
#include "i18n/utf.h"

namespace vexmo::i18n {
namespace {

// Reads in binary mode so CR LF pairs and UTF-16 bytes reach the tests untouched.
std::string readAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every key the loader reads that has an English text, plus msg_str28 and the texts
// of the page buttons 10 to 13, which the pages fill in English where the language
// leaves them empty.
std::set<std::string> translatedKeys() {
  std::set<std::string> keys;
  // Inserts the family name followed by each index from first to last inclusive, e.g.
  // add("tab_str", 0, 4) gives tab_str0 to tab_str4.
  const auto add = [&](const char* family, int first, int last) {
    for (int i = first; i <= last; ++i) keys.insert(family + std::to_string(i));
  };
  add("button_str", 0, 13);
  add("button_tip_str", 0, 13);
  add("button_cap_str", 0, 10);
  add("func_str", 0, 29);
  add("memu_str", 0, 1);
  add("msg_str", 0, 28);
  add("tooltip_str", 0, 11);
  add("macro_str", 0, 15);
  add("macro_bt_str", 0, 4);
  add("tab_str", 0, 4);
  add("caption_str", 0, 4);
  // caption_str5 is skipped; its built-in English text is empty.
  add("caption_str", 6, 12);
  add("record_str", 0, 0);
  add("recovery_str", 0, 4);
  return keys;
}

std::vector<std::string> directives(const std::string& text) {
  // Matches a %, optional flags, width and precision, then one letter or %. For example,
  // "%-3.1f%%" yields "%-3.1f" and "%%", so a translation must keep both the directive and the
  // literal percent.
  static const std::regex directive(R"(%[-+ #0]*[0-9]*(\.[0-9]+)?[a-zA-Z%])");
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), directive);
       it != std::sregex_iterator(); ++it) {
    found.push_back(it->str());
  }
  return found;
}

class ShippedLanguageFileTest : public testing::Test {
 protected:
  // The file is read once for the whole suite from the folder named by VEXMO_BIN_DIR. It is kept
  // through a raw pointer that TearDownTestSuite frees.
  static void SetUpTestSuite() {
    bytes_ = new std::string(readAll(std::filesystem::path(VEXMO_BIN_DIR) / "language.ini"));
  }
  static void TearDownTestSuite() { delete bytes_; }
  static std::string* bytes_;
};
std::string* ShippedLanguageFileTest::bytes_ = nullptr;

TEST_F(ShippedLanguageFileTest, IsUtf16WithByteOrderMarkAndMatchesItsSource) {
  ASSERT_GE(bytes_->size(), 2u);
  // FF FE is the little-endian UTF-16 byte order mark.
  EXPECT_EQ(bytes_->substr(0, 2), "\xFF\xFE");
  const ProfileFile file = ProfileFile::fromBytes(*bytes_);
  EXPECT_EQ(file.encoding(), TextEncoding::Utf16LittleEndian);
  std::string source =
      readAll(std::filesystem::path(VEXMO_TEST_DATA) / "../../resources/lang/language.source.ini");
  std::string expected;
  // The source is UTF-8 with bare LF line ends, and the shipped file must use CR LF, so a CR is
  // put before each LF for the comparison.
  for (const char c : source) {
    if (c == '\n') expected += '\r';
    expected += c;
  }
  const std::string_view utf16(*bytes_);
  // Skips the two byte-order-mark bytes before converting the rest to UTF-8.
  EXPECT_EQ(utf8FromUtf16LittleEndian(std::span(
                reinterpret_cast<const std::uint8_t*>(utf16.data()) + 2, utf16.size() - 2)),
            expected);
}

TEST_F(ShippedLanguageFileTest, EveryKeyTranslatedWithTheSameDirectives) {
  const ProfileFile file = ProfileFile::fromBytes(*bytes_);
  const LanguageTables english;
  const std::set<std::string> expected = translatedKeys();
  // 14+14+11+30+2+29+12+16+5+5+5+7+1+5 = 156, so this guards the key list itself before any
  // section is compared with it.
  ASSERT_EQ(expected.size(), 156u);
  // Each of these four languages must have exactly the listed keys in its numbered section, all
  // non-empty. Each text must keep the English text's directives in the same order, so formatting
  // with the English argument list stays valid.
  for (const int id : {kLanguageJapanese, kLanguageTraditionalChinese, kLanguageSimplifiedChinese,
                       kLanguageKorean}) {
    SCOPED_TRACE(id);
    const std::string section = std::to_string(id);
    const auto keys = file.keys(section);
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()), expected);
    EXPECT_EQ(keys.size(), expected.size());  // no key twice
    const LanguageTables tables = loadLanguageTables(file, id);
    for (const std::string& key : expected) {
      const auto value = file.value(section, key);
      ASSERT_TRUE(value.has_value()) << key;
      EXPECT_FALSE(value->empty()) << key;
      EXPECT_EQ(directives(tables.text(key)), directives(english.text(key))) << key;
    }
    // msg_str28 is the end-marker slot in the built-in tables, so each of these languages must
    // fill it.
    EXPECT_NE(tables.text("msg_str28"), kEndMarker);
  }
}

TEST_F(ShippedLanguageFileTest, DeclinedUpgradeTextForEveryMappedLanguage) {
  const ProfileFile file = ProfileFile::fromBytes(*bytes_);
  // These ids also load from the shipped file; each must replace the msg_str28 end marker with
  // non-empty text, and msg_str1 must read the English wording for each.
  for (const int id : {kLanguageEnglish, kLanguageGerman, kLanguageFrench, kLanguageSpanish}) {
    const LanguageTables tables = loadLanguageTables(file, id);
    EXPECT_NE(tables.text("msg_str28"), kEndMarker) << id;
    EXPECT_FALSE(tables.text("msg_str28").empty()) << id;
    EXPECT_EQ(tables.text("msg_str1"), "Please select a device:") << id;
  }
}

}  // namespace
}  // namespace vexmo::i18n
