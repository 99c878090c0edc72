/*
 * Tests the language tables: the built-in English string tables, choosing a language id from
 * locale names, the environment and set.ini, loading one section of a language file over the
 * English defaults, and the process-wide installed language. Lookups go through text() by full
 * key, by key family and index, or by StringTable and index. Loaders start from the English tables
 * and replace only entries the file supplies, with per-family rules for escapes, end markers and
 * indices that are not read. Folder tests write set.ini and language.ini into the temporary folder
 * that TempFolderTest provides.
 */
#include "i18n/language_tables.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "i18n/temp_folder.h"

namespace vexmo::i18n {
namespace {

TEST(BuiltInTablesTest, SizesAndEndMarkers) {
  const LanguageTables tables;
  // The entry count of each built-in table. Families with an end marker hold it at a fixed index:
  // button names at 11, function names at 30 and messages at 28.
  const struct {
    StringTable table;
    std::size_t size;
  } sizes[] = {{StringTable::ButtonText, 21},
               {StringTable::ButtonTip, 21},
               {StringTable::MouseButtonName, 12},
               {StringTable::ButtonCaption, 50},
               {StringTable::FunctionName, 60},
               {StringTable::MenuText, 2},
               {StringTable::Message, 50},
               {StringTable::Tooltip, 20},
               {StringTable::MacroLine, 16},
               {StringTable::MacroButton, 5},
               {StringTable::Tab, 5},
               {StringTable::Caption, 13},
               {StringTable::RecordingNote, 1},
               {StringTable::Recovery, 5}};
  for (const auto& s : sizes) {
    EXPECT_EQ(tables.table(s.table).size(), s.size) << keyFamily(s.table);
  }
  EXPECT_EQ(tables.text(StringTable::MouseButtonName, 11), kEndMarker);
  EXPECT_EQ(tables.text(StringTable::FunctionName, 30), kEndMarker);
  EXPECT_EQ(tables.text(StringTable::Message, 28), kEndMarker);
  // Default-constructed tables report language id 0 and carry no wired-only note.
  EXPECT_EQ(tables.languageId(), 0);
  EXPECT_EQ(tables.wiredOnlyNote(), "");
}

// Includes empty entries such as button_str10 or func_str31 and out-of-range indices such as
// record_str1; both read as empty strings.
TEST(BuiltInTablesTest, ExactTexts) {
  const LanguageTables tables;
  const struct {
    const char* key;
    const char* text;
  } cases[] = {
      {"msg_str0", "Can not detect mouse !!r\nPlease check the connection."},
      {"msg_str6",
       "Not enough continuous space to save, defrag the memory?\r\n**CAUTION !! don't un-plug the "
       "mouse until during the defragment**\r\n**Suggest to backup before defragment**"},
      {"msg_str10", "Record the duration or invervals"},
      {"msg_str23",
       "New firmware available, need to upgrade now.\r\nCAUTION!! Don't plugin more than one "
       "mouse."},
      {"msg_str27", "Upgrade Firmware"},
      {"button_str9", "Set Hotkey"},
      {"button_str10", ""},
      {"button_tip_str9", "Set hotkey for macro recording or stopping"},
      {"button_cap_str5", "Vexmo Button 1"},
      {"button_cap_str12", ""},
      {"func_str29", "Show/Hide LED"},
      {"func_str31", ""},
      {"memu_str0", "Restore"},
      {"memu_str1", "Exit"},
      {"tooltip_str5", "Drag-drop it into editor area to insert 'wheel scoll command'"},
      {"tooltip_str12", ""},
      {"macro_str3", "Press & hold Keyboard  %s"},
      {"macro_str7", "Set ACC=ACC-1, if ACC!=0 then jump to address %d"},
      {"macro_str12", "Wheel Scrolling  %d count(unit)"},
      {"macro_bt_str2", "Middle"},
      {"tab_str4", "DPI & tool"},
      {"caption_str5", ""},
      {"caption_str11", "Mouse management"},
      {"caption_str12", "Memory:"},
      {"record_str0", "Only keys and clicks made in this window are recorded."},
      {"record_str1", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(tables.text(c.key), c.text) << c.key;
}

TEST(BuiltInTablesTest, LookUpByKeyFamily) {
  const LanguageTables tables;
  // text(family, index) builds the same key as the string form, so "msg_str" with 13 reads
  // msg_str13.
  EXPECT_EQ(tables.text("msg_str", 13), "Reset");
  EXPECT_EQ(tables.text(StringTable::Caption, 8), "Mode");
  // A bare family, an index beyond the table, an unknown family, a number alone, an empty key and
  // an index too large for an integer all read as empty rather than failing.
  const char* unknown[] = {"msg_str", "msg_str99", "nosuch_str1", "1", "", "msg_str99999999999"};
  for (const char* key : unknown) EXPECT_EQ(tables.text(key), "") << key;
  EXPECT_EQ(tables.text("", 0), "");  // the button names have no key family
  // tableForFamily maps a family prefix to its table and gives nullopt for an empty family.
  EXPECT_EQ(tableForFamily("func_str"), StringTable::FunctionName);
  EXPECT_EQ(tableForFamily(""), std::nullopt);
}

// Chinese with TW, HK, MO or the Hant script gives 1028, and other Chinese gives 2052. Letter case
// and codeset or @ suffixes do not change the result, and unmatched names, C, POSIX or an empty
// name fall back to 1033.
TEST(LanguageChoiceTest, LocaleNames) {
  const struct {
    const char* locale;
    int id;
  } cases[] = {{"ja_JP.UTF-8", 1041},
               {"ko_KR.UTF-8", 1042},
               {"zh_TW.UTF-8", 1028},
               {"zh_HK.Big5", 1028},
               {"zh_MO", 1028},
               {"zh-Hant", 1028},
               {"zh_CN.UTF-8", 2052},
               {"zh_SG", 2052},
               {"zh", 2052},
               {"de_AT.UTF-8", 1031},
               {"fr_CA", 1036},
               {"es_MX.UTF-8", 3082},
               {"en_GB.UTF-8", 1033},
               {"it_IT.UTF-8", 1033},
               {"C", 1033},
               {"POSIX", 1033},
               {"", 1033},
               {"JA_jp", 1041},
               {"de_DE@euro", 1031}};
  for (const auto& c : cases) EXPECT_EQ(languageIdFromLocale(c.locale), c.id) << c.locale;
  // LC_ALL, then LC_MESSAGES, then LANG.
  EXPECT_EQ(languageIdFromLocaleVariables("ko_KR", "ja_JP", "de_DE"), 1042);
  // An empty variable counts as unset, so the next one in order decides; if all three are empty,
  // the result is 1033.
  EXPECT_EQ(languageIdFromLocaleVariables("", "ja_JP", "de_DE"), 1041);
  EXPECT_EQ(languageIdFromLocaleVariables("", "", "de_DE"), 1031);
  EXPECT_EQ(languageIdFromLocaleVariables("", "", ""), 1033);
}

TEST(LanguageChoiceTest, UserDefaultComesFromTheEnvironment) {
  // The value is copied into a string because the pointer getenv returns may not survive the next
  // setenv. It is restored or removed afterwards so later tests in the process see the same
  // environment.
  const char* saved = std::getenv("LC_ALL");
  const std::string previous = saved ? saved : "";
  ASSERT_EQ(setenv("LC_ALL", "ko_KR.UTF-8", 1), 0);
  EXPECT_EQ(userDefaultLanguageId(), 1042);
  if (saved) {
    setenv("LC_ALL", previous.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

using ProgramFolderTest = TempFolderTest;

TEST_F(ProgramFolderTest, SetIniOverridesTheUserDefault) {
  // Without set.ini the user default is used with only its low 12 bits, e.g. 0x1404 & 0xFFF =
  // 0x404 = 1028. With a [LANG] section, section and key match in any case, the value is trimmed
  // and read from its leading digits (1042abc gives 1042). An empty, non-numeric, zero or negative
  // id, or a file without [LANG], leaves the user default.
  const struct {
    const char* setIni;  // nullptr: no set.ini
    int userDefault;
    int expected;
  } cases[] = {{nullptr, 0x0411, 1041},
               {nullptr, 0x1404, 1028},  // masked to the low 12 bits
               {nullptr, 0x0C0A, 3082},
               {"[LANG]\r\nid=1041\r\n", 1033, 1041},
               {"[lang]\r\nID = 2052 \r\n", 1033, 2052},
               {"[LANG]\r\nid=1042abc\r\n", 1033, 1042},
               {"[LANG]\r\nid=\r\n", 1041, 1041},
               {"[LANG]\r\nid=abc\r\n", 1028, 1028},
               {"[LANG]\r\nid=0\r\n", 1028, 1028},
               {"[LANG]\r\nid=-5\r\n", 1028, 1028},
               {"[SET]\r\nrecord_key=68\r\n", 1042, 1042}};
  for (const auto& c : cases) {
    // Each case starts with no set.ini, so an earlier case's file cannot carry into the next.
    std::filesystem::remove(folder_ / "set.ini");
    if (c.setIni) writeFile("set.ini", c.setIni);
    EXPECT_EQ(chooseLanguageId(folder_ / "set.ini", c.userDefault), c.expected)
        << (c.setIni ? c.setIni : "-");
  }
}

// The settings file and the language file may live in different folders.
TEST_F(ProgramFolderTest, LoadsTheChosenSection) {
  std::filesystem::create_directory(folder_ / "user");
  writeFile("user/set.ini", "[LANG]\r\nid=1041\r\n");
  writeFile("language.ini",
            "[1041]\r\nmsg_str1=\xE3\x83\x87\xE3\x83\x90\xE3\x82\xA4\xE3\x82\xB9\r\n"
            "[2052]\r\nmsg_str1=zh\r\n");
  // set.ini's id 1041 wins over the 2052 default, so the [1041] section loads; msg_str2, absent
  // from it, keeps its English text.
  const LanguageTables tables =
      loadLanguageTables(folder_ / "user" / "set.ini", folder_ / "language.ini", 2052);
  EXPECT_EQ(tables.languageId(), 1041);
  EXPECT_EQ(tables.text("msg_str1"), "\xE3\x83\x87\xE3\x83\x90\xE3\x82\xA4\xE3\x82\xB9");
  EXPECT_EQ(tables.text("msg_str2"), "Remaining: %d B , Total: %d B");
}

TEST_F(ProgramFolderTest, NoLanguageFileOrSectionKeepsEnglish) {
  const LanguageTables builtIn;
  // A missing language.ini and one with no section for the chosen id both leave every table equal
  // to the built-in English, yet languageId still reports 1042.
  for (const char* languageIni : {static_cast<const char*>(nullptr), "[1041]\r\nmsg_str1=x\r\n"}) {
    // Removed every round so the nullptr case really runs with no file.
    std::filesystem::remove(folder_ / "language.ini");
    if (languageIni) writeFile("language.ini", languageIni);
    const LanguageTables tables =
        loadLanguageTables(folder_ / "set.ini", folder_ / "language.ini", 1042);
    EXPECT_EQ(tables.languageId(), 1042);
    for (std::size_t t = 0; t < kStringTableCount; ++t) {
      const auto which = static_cast<StringTable>(t);
      EXPECT_EQ(tables.table(which), builtIn.table(which)) << keyFamily(which);
    }
  }
}

// Wraps the given key lines in a [1041] section header and loads that section, so each loader test
// supplies only its key lines.
LanguageTables loadFrom(const std::string& section) {
  return loadLanguageTables(ProfileFile::fromBytes("[1041]\r\n" + section), 1041);
}

TEST(LoaderTest, ButtonCaptionRenamesThePhysicalButtonToo) {
  // A caption entry also renames the physical button of the same index: index 3 changes both,
  // while index 4, absent from the file, keeps Backward in both.
  const LanguageTables tables = loadFrom("button_cap_str3=Vor\r\nbutton_cap_str11=Ende\r\n");
  EXPECT_EQ(tables.text(StringTable::ButtonCaption, 3), "Vor");
  EXPECT_EQ(tables.text(StringTable::MouseButtonName, 3), "Vor");
  EXPECT_EQ(tables.text(StringTable::ButtonCaption, 4), "Backward");
  EXPECT_EQ(tables.text(StringTable::MouseButtonName, 4), "Backward");
  // The end marker of the button names stays; the caption takes the value.
  EXPECT_EQ(tables.text(StringTable::ButtonCaption, 11), "Ende");
  EXPECT_EQ(tables.text(StringTable::MouseButtonName, 11), kEndMarker);
}

TEST(LoaderTest, FunctionNamesKeepTheirEndMarkerAndTakeEscapes) {
  // Escapes are turned into line breaks here: \n becomes CR LF, \r\n becomes one CR LF, and a lone
  // \r is dropped, so a\r\nb\rc gives a, CR LF, b, c. Index 30 keeps the end marker despite the
  // file, and index 31 is not read.
  const LanguageTables tables = loadFrom(
      "func_str7=Two\\nlines\r\nfunc_str8=a\\r\\nb\\rc\r\nfunc_str30=Nope\r\nfunc_str31=Never\r\n");
  EXPECT_EQ(tables.text(StringTable::FunctionName, 7), "Two\r\nlines");
  EXPECT_EQ(tables.text(StringTable::FunctionName, 8), "a\r\nbc");
  EXPECT_EQ(tables.text(StringTable::FunctionName, 9), "Paste");
  EXPECT_EQ(tables.text(StringTable::FunctionName, 30), kEndMarker);
  EXPECT_EQ(tables.text(StringTable::FunctionName, 31), "");
}

TEST(LoaderTest, MessagesTakeTheEndMarkerEntryFromTheFile) {
  // Unlike function names, messages take msg_str28 from the file over the end marker, which stays
  // only when the file lacks it. msg_str29 is not read.
  const LanguageTables tables =
      loadFrom("msg_str28=Declined\r\nmsg_str29=Never\r\nmsg_str9=Full\\r\\n!\r\n");
  EXPECT_EQ(tables.text("msg_str28"), "Declined");
  EXPECT_EQ(tables.text("msg_str29"), "");
  EXPECT_EQ(tables.text("msg_str9"), "Full\r\n!");
  EXPECT_EQ(loadFrom("").text("msg_str28"), kEndMarker);
}

TEST(LoaderTest, RecoveryTextsTakeEscapesAndKeepEnglishWhereMissing) {
  // recovery_str5 is outside the five entries read, so it stays empty.
  const LanguageTables tables =
      loadFrom("recovery_str1=Two\\r\\nlines\r\nrecovery_str4=Noch: %s\r\nrecovery_str5=Never\r\n");
  EXPECT_EQ(tables.text("recovery_str0"), "Firmware recovery");
  EXPECT_EQ(tables.text("recovery_str1"), "Two\r\nlines");
  EXPECT_EQ(tables.text("recovery_str4"), "Noch: %s");
  EXPECT_EQ(tables.text("recovery_str5"), "");
  // The built-in explanation breaks its line where the panel needs it.
  EXPECT_NE(loadFrom("").text("recovery_str1").find("\r\n"), std::string::npos);
}

TEST(LoaderTest, OnlyTheLastTabTakesEscapesAsLineFeed) {
  // Only tab_str4 turns \r\n into a bare LF rather than CR LF; tab_str3 keeps its backslash and n
  // as four literal characters.
  const LanguageTables tables = loadFrom("tab_str4=DPI\\r\\n& tool\r\ntab_str3=A\\nB\r\n");
  EXPECT_EQ(tables.text("tab_str4"), "DPI\n& tool");
  EXPECT_EQ(tables.text("tab_str3"), "A\\nB");
}

TEST(LoaderTest, PresenceEmptyValuesAndIgnoredKeys) {
  // An empty value blanks a text, and one pair of enclosing quotes is removed with the blanks
  // inside kept. Keys past each family's read range and caption_str5 stay empty.
  // button_str1=@_NOSTR_ reads Restore, while memu_str1 keeps @_NOSTR_ literally.
  const LanguageTables tables = loadFrom(
      "button_str0=\r\nbutton_str1=@_NOSTR_\r\nbutton_str12=Defaults\r\nbutton_str20=No\r\n"
      "button_tip_str2=\"  Tip  \"\r\ntooltip_str11=Bin\r\ntooltip_str12=No\r\n"
      "macro_str5=Warte %d ms\r\nmacro_bt_str4=Fifth\r\nmacro_bt_str5=No\r\n"
      "memu_str1=@_NOSTR_\r\ncaption_str5=No\r\ncaption_str12=Mem\r\ncaption_str13=No\r\n"
      "record_str0=Nur hier\r\nrecord_str1=No\r\n");
  EXPECT_EQ(tables.text("button_str0"), "");  // an empty value blanks the text
  EXPECT_EQ(tables.text("button_str1"), "Restore");
  EXPECT_EQ(tables.text("button_str12"), "Defaults");
  EXPECT_EQ(tables.text("button_str20"), "");
  EXPECT_EQ(tables.text("button_tip_str2"), "  Tip  ");
  EXPECT_EQ(tables.text("tooltip_str11"), "Bin");
  EXPECT_EQ(tables.text("tooltip_str12"), "");
  EXPECT_EQ(tables.text("macro_str5"), "Warte %d ms");
  EXPECT_EQ(tables.text("macro_bt_str4"), "Fifth");
  EXPECT_EQ(tables.text(StringTable::MacroButton, 5), "");
  EXPECT_EQ(tables.text("memu_str0"), "Restore");
  EXPECT_EQ(tables.text("memu_str1"), "@_NOSTR_");  // read with the English default
  EXPECT_EQ(tables.text("caption_str5"), "");
  EXPECT_EQ(tables.text("caption_str12"), "Mem");
  EXPECT_EQ(tables.text("record_str0"), "Nur hier");
  EXPECT_EQ(tables.text("record_str1"), "");
}

TEST(LoaderTest, LongValuesAreCut) {
  // Values are cut at 999 UTF-16 units, so 1500 ASCII x characters become 999.
  const LanguageTables tables = loadFrom("msg_str1=" + std::string(1500, 'x') + "\r\n");
  EXPECT_EQ(tables.text("msg_str1"), std::string(999, 'x'));
}

// Ids 1028 and 1042 get a wired-only note that starts with two CR LFs and is appended to the
// device-not-found text. The other ids tried, including 3076, get none, even from an empty
// profile.
TEST(LoaderTest, WiredOnlyNoteForTraditionalChineseAndKorean) {
  const ProfileFile none;
  const LanguageTables chinese = loadLanguageTables(none, 1028);
  EXPECT_EQ(chinese.deviceNotFoundText(),
            "Can not detect mouse !!r\nPlease check the connection.\r\n\r\n"
            "\xE5\x8F\xAA\xE6\x94\xAF\xE6\x8F\xB4\xE6\x9C\x89\xE7\xB7\x9A\xE6\xA8\xA1\xE5\xBC\x8F");
  EXPECT_TRUE(loadLanguageTables(none, 1042).wiredOnlyNote().starts_with("\r\n\r\n"));
  for (const int id : {1033, 1041, 2052, 3076}) {
    EXPECT_EQ(loadLanguageTables(none, id).wiredOnlyNote(), "") << id;
  }
}

// A reader thread polls currentLanguage() while the main thread installs tables, and it only
// counts reads that give either the English text or the installed one.
TEST(CurrentLanguageTest, InstalledOnceAndReadableFromOtherThreads) {
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  std::thread reader([&] {
    while (!stop.load()) {
      const std::string& text = currentLanguage().text("msg_str1");
      if (text == "Please select a device:" || text == "ja") reads.fetch_add(1);
    }
  });
  // Only the first installLanguage call returns true; the default tables passed after it are
  // refused, so the ja text and id 1041 remain.
  ASSERT_TRUE(installLanguage(loadFrom("msg_str1=ja\r\n")));
  EXPECT_FALSE(installLanguage(LanguageTables()));
  EXPECT_EQ(currentLanguage().text("msg_str1"), "ja");
  EXPECT_EQ(currentLanguage().languageId(), 1041);
  stop.store(true);
  reader.join();
}

}  // namespace
}  // namespace vexmo::i18n
