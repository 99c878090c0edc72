// The program's string tables: built-in English texts, replaced at start-up
// by the texts of the chosen language from "language.ini" (shipped beside
// the program or in its data folder). Loaded once, before any other thread runs; read-only
// afterwards, so any thread may read them without locking.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/profile_file.h"

namespace vexmo::i18n {

// Closes the mouse-button names, the function names and the built-in messages.
inline constexpr std::string_view kEndMarker = "_STOP_";
// The default given to the profile reads: a key counts as present when the
// file yields anything else.
inline constexpr std::string_view kNoString = "@_NOSTR_";

inline constexpr int kLanguageEnglish = 1033;
inline constexpr int kLanguageJapanese = 1041;
inline constexpr int kLanguageTraditionalChinese = 1028;
inline constexpr int kLanguageSimplifiedChinese = 2052;
inline constexpr int kLanguageKorean = 1042;
inline constexpr int kLanguageGerman = 1031;
inline constexpr int kLanguageFrench = 1036;
inline constexpr int kLanguageSpanish = 3082;

// One table per key family of the language file. Sizes in brackets.
enum class StringTable {
  ButtonText,       // "button_str%d" [21]
  ButtonTip,        // "button_tip_str%d" [21]
  MouseButtonName,  // names of the physical buttons, "_STOP_" at 11; no key of its own [12]
  ButtonCaption,    // "button_cap_str%d" [50]
  FunctionName,     // "func_str%d", "_STOP_" at 30 [60]
  MenuText,         // "memu_str%d" [2]
  Message,          // "msg_str%d" [50]
  Tooltip,          // "tooltip_str%d" [20]
  MacroLine,        // "macro_str%d" [16]
  MacroButton,      // "macro_bt_str%d" [5]
  Tab,              // "tab_str%d" [5]
  Caption,          // "caption_str%d", index 5 unused [13]
  RecordingNote,    // "record_str%d": what a recording takes where the desktop's input is
                    // out of reach [1]
  Recovery,         // "recovery_str%d": recovering a mouse left in its loader [5]
};
inline constexpr std::size_t kStringTableCount = 14;

// "msg_str" for StringTable::Message; empty for MouseButtonName.
std::string_view keyFamily(StringTable table);
// The table of a key family ("msg_str"), nothing for an unknown family.
std::optional<StringTable> tableForFamily(std::string_view family);

class LanguageTables {
 public:
  // The built-in English tables; languageId() is 0 until a language is loaded.
  LanguageTables();

  // An entry; an empty text when the index is beyond the table.
  const std::string& text(StringTable table, std::size_t index) const;
  // By key family and index: text("msg_str", 13). Empty for an unknown family.
  const std::string& text(std::string_view family, std::size_t index) const;
  // By full key: text("caption_str11"). Empty for an unknown key.
  const std::string& text(std::string_view key) const;
  const std::vector<std::string>& table(StringTable table) const;

  int languageId() const { return languageId_; }
  // Appended to message 0 to form the "device not found" text.
  const std::string& wiredOnlyNote() const { return wiredOnlyNote_; }
  std::string deviceNotFoundText() const;

 private:
  friend LanguageTables loadLanguageTables(const ProfileFile& languageFile, int languageId);

  std::vector<std::string>& mutableTable(StringTable table);

  std::array<std::vector<std::string>, kStringTableCount> tables_;
  int languageId_ = 0;
  std::string wiredOnlyNote_;
};

// The Windows language id of a locale name such as "ja_JP.UTF-8": English
// 1033, Japanese 1041, Traditional Chinese 1028 (zh_TW, zh_HK, zh_MO, Hant),
// Simplified Chinese 2052 (other zh), Korean 1042, German 1031, French 1036,
// Spanish 3082; anything else 1033.
int languageIdFromLocale(std::string_view locale);
// The first non-empty of LC_ALL, LC_MESSAGES and LANG decides.
int languageIdFromLocaleVariables(std::string_view lcAll, std::string_view lcMessages,
                                  std::string_view lang);
// The user's default language id, from the process environment.
int userDefaultLanguageId();

// The language to load: the user default masked to its low 12 bits, unless
// the settings file ("set.ini") holds a positive number under [LANG] id.
int chooseLanguageId(const std::filesystem::path& settingsFile, int userDefaultId);

// The note shown after message 0: only 1028 and 1042 have one.
std::string_view wiredOnlyNoteFor(int languageId);

// Built-in tables with the section of languageId from a language file laid
// over them.
LanguageTables loadLanguageTables(const ProfileFile& languageFile, int languageId);
// The whole start-up step: choose the language from the settings file
// ("set.ini") and the user default, then load the language file
// ("language.ini"; English everywhere when the file or the section is
// missing). platform/desktop/data_paths.h says where both files are.
LanguageTables loadLanguageTables(const std::filesystem::path& settingsFile,
                                  const std::filesystem::path& languageFile, int userDefaultId);

// The process-wide tables: built-in English until installLanguage() replaces
// them. installLanguage() takes effect once (later calls return false and
// change nothing); references handed out stay valid for the whole run.
const LanguageTables& currentLanguage();
bool installLanguage(LanguageTables tables);

}  // namespace vexmo::i18n
