/*
 * Holds the user-interface texts: built-in English tables for each StringTable, overlaid from the
 * language file section named by the language id. The constructor fills every table from the
 * constant arrays. loadLanguageTables replaces the entries found in the file and applies each
 * family's escape rules. Every lookup returns a shared empty string for anything out of range. The
 * language id comes from the settings file, else from the locale environment variables. One set of
 * tables can be installed, once, for the whole run; currentLanguage returns it, or the built-in
 * tables until then.
 */
#include "i18n/language_tables.h"

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "common/ascii_case.h"

namespace vexmo::i18n {

namespace {

// Table sizes, larger than the arrays that fill them; the spare entries stay empty strings, so
// indices past the built-in texts still resolve.
constexpr std::size_t kButtonTextCount = 21;
constexpr std::size_t kButtonCaptionCount = 50;
constexpr std::size_t kFunctionNameCount = 60;
constexpr std::size_t kMessageCount = 50;
constexpr std::size_t kTooltipCount = 20;
constexpr std::size_t kCaptionCount = 13;

constexpr std::array<std::string_view, 10> kButtonTexts = {
    "Backup", "Restore", "Reset",  "Type",  "Record",
    "Stop",   "Import",  "Export", "Clear", "Set Hotkey"};

constexpr std::array<std::string_view, 10> kButtonTips = {
    "Save mouse setting to file",
    "Restore mouse setting from file",
    "Reset all mouse setting",
    "Set macro type",
    "Record keyboard and mouse action",
    "Stop recording",
    "Import macro from file",
    "Export macro to file",
    "Clear macro",
    "Set hotkey for macro recording or stopping"};

// The last entry is the end marker; the loader never copies a translated caption over it as a
// button name.
constexpr std::array<std::string_view, 12> kMouseButtonNames = {
    "Left click",     "Right click", "Wheel click", "Forward",   "Backward",    "Vexmo Button 1",
    "Vexmo Button 2", "Tilt left",   "Tilt right",  "Scroll up", "Scroll down", kEndMarker};

// Entries after the end marker, indices 31 to 59 of the 60-entry table, stay empty because the
// loader stops at the marker.
constexpr std::array<std::string_view, 31> kFunctionNames = {
    "Default",      "Disable",     "Left click",   "Right click", "Wheel click", "Forward",
    "Backward",     "Cut",         "Copy",         "Paste",       "Web browser", "My computer",
    "Email reader", "Calculator",  "Media player", "Mute",        "Volume +",    "Volume -",
    "Adjust lift",  "Lock X-axis", "Lock Y-axis",  "Speedup 2x",  "Speedup 3x",  "Speedup 4x",
    "Speedup 5x",   "Speedup 6x",  "Speedup 7x",   "Speedup 8x",  "Speedup 9x",  "Show/Hide LED",
    kEndMarker};

constexpr std::array<std::string_view, 2> kMenuTexts = {"Restore", "Exit"};

constexpr std::array<std::string_view, 29> kMessages = {
    "Can not detect mouse !!r\nPlease check the connection.",
    "Please select a device:",
    "Remaining: %d B , Total: %d B",
    "Overwrite",
    "Overwrite macro '%s' ?",
    "Defrag",
    "Not enough continuous space to save, defrag the memory?\r\n"
    "**CAUTION !! don't un-plug the mouse until during the defragment**\r\n"
    "**Suggest to backup before defragment**",
    "Remove",
    "Remove macro '%s' ?",
    "insufficient memory !!",
    "Record the duration or invervals",
    "setting X axle and Y axle resolution independently",
    "Report rate:",
    "Reset",
    "All setting will lose, continue?",
    "Wait keyboard action ...",
    "Wait mouse action ...",
    "Wait scroll action ...",
    "Enable angle snapping",
    "Scroll Acceleration:",
    "Press %s to start recording.",
    "Press %s to stop recording.",
    "Press a key which you want to set.",
    "New firmware available, need to upgrade now.\r\nCAUTION!! Don't plugin more than one mouse.",
    "New firmware available, need to upgrade now.\r\nPress OK to upgrade.",
    "Upgrading... Please wait and don't remove the mouse.",
    "Upgrade finish.",
    "Upgrade Firmware",
    kEndMarker};
// Index of kEndMarker in kMessages; the loader reads messages up to and including this index.
constexpr std::size_t kMessageEndIndex = 28;

constexpr std::array<std::string_view, 12> kTooltips = {
    "Drag-drop it into editor area to insert 'wait command'",
    "Drag-drop it into editor area to insert 'keydown command'",
    "Drag-drop it into editor area to insert 'keyup command'",
    "Drag-drop it into editor area to insert 'mouse button down command'",
    "Drag-drop it into editor area to insert 'mouse button up command'",
    "Drag-drop it into editor area to insert 'wheel scoll command'",
    "Reset macro edit",
    "Record keyboard or mouse action",
    "Stop record",
    "Export macro to a file",
    "Import macro from file",
    "Drag-drop macro or command here to discard"};

constexpr std::array<std::string_view, 16> kMacroLines = {
    "Execute one time",
    "Loop mode",
    "Firekey mode",
    "Press & hold Keyboard  %s",
    "Release Keyboard  %s",
    "Wait %d ms",
    "Jump to address %d",
    "Set ACC=ACC-1, if ACC!=0 then jump to address %d",
    "Set ACC=%d",
    "Release Consumer-key",
    "Press & hold Consumer-key  %s",
    "Mouse Movement (%d , %d)",
    "Wheel Scrolling  %d count(unit)",
    "Press & hold mouse button %s",
    "Release mouse button %s",
    "System command"};

constexpr std::array<std::string_view, 5> kMacroButtons = {"Left", "Right", "Middle", "B4", "B5"};

constexpr std::array<std::string_view, 5> kTabs = {
    "Device list", "Control panel", "Button function", "Macro management", "DPI & tool"};

// Index 5 has no text and no key.
constexpr std::array<std::string_view, kCaptionCount> kCaptions = {
    "Function list", "Macro (Mouse Memory)",
    "Macro Editor",  "Built-in",
    "User Macro",    "",
    "Unknown",       "Empty",
    "Mode",          "End",
    "Macro Library", "Mouse management",
    "Memory:"};
// The loader skips this index, so this caption always stays empty.
constexpr std::size_t kUnusedCaption = 5;

// Added to the recording prompt when the desktop's input cannot be read (a Wayland
// session): only the window's own events are recorded.
constexpr std::array<std::string_view, 1> kRecordingNotes = {
    "Only keys and clicks made in this window are recorded."};
// The device list's panel for a controller left in its programming loader
// by an interrupted upgrade, and what its recovery may answer.
constexpr std::array<std::string_view, 5> kRecoveryTexts = {
    "Firmware recovery",
    "A mouse whose firmware upgrade was interrupted is waiting in its\r\n"
    "programming loader. Choose a firmware image to bring it back.",
    "Recover",
    "More than one mouse is waiting in its programming loader.\r\n"
    "Connect only the mouse to recover and try again.",
    "The mouse is still waiting in its programming loader: %s"};

// Maps a table to the key prefix its entries use in the language file; an empty key means the
// table cannot be reached by key.
struct Family {
  StringTable table;
  std::string_view key;
};
// keyFamily indexes this array by StringTable value, so the entries must stay in enum order with
// one per table. MouseButtonName has no key; its entries change only through the button captions.
constexpr std::array<Family, kStringTableCount> kFamilies = {{
    {StringTable::ButtonText, "button_str"},
    {StringTable::ButtonTip, "button_tip_str"},
    {StringTable::MouseButtonName, ""},
    {StringTable::ButtonCaption, "button_cap_str"},
    {StringTable::FunctionName, "func_str"},
    {StringTable::MenuText, "memu_str"},
    {StringTable::Message, "msg_str"},
    {StringTable::Tooltip, "tooltip_str"},
    {StringTable::MacroLine, "macro_str"},
    {StringTable::MacroButton, "macro_bt_str"},
    {StringTable::Tab, "tab_str"},
    {StringTable::Caption, "caption_str"},
    {StringTable::RecordingNote, "record_str"},
    {StringTable::Recovery, "recovery_str"},
}};

// Copies the first min(N, size) texts; the rest of the table is empty strings, and any surplus
// texts are dropped.
template <std::size_t N>
std::vector<std::string> filled(const std::array<std::string_view, N>& texts, std::size_t size) {
  std::vector<std::string> table(size);
  for (std::size_t i = 0; i < N && i < size; ++i) table[i] = texts[i];
  return table;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so replacements are never rescanned; with an empty
  // replacement it resumes at the same position.
  for (std::size_t at = text.find(from); at != text.npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Backslash + r deleted, then backslash + n to the given line break.
std::string unescape(std::string text, std::string_view lineBreak) {
  // Removing the escaped r first turns the escaped pair backslash-r backslash-n into one
  // lineBreak, not a stray r followed by a break.
  replaceAll(text, "\\r", "");
  replaceAll(text, "\\n", lineBreak);
  return text;
}

// keyOf("msg_str", 3) gives "msg_str3".
std::string keyOf(std::string_view family, std::size_t index) {
  return std::string(family) + std::to_string(index);
}

// Static, so lookups for missing entries can return a reference that outlives the call.
const std::string& emptyText() {
  static const std::string empty;
  return empty;
}

}  // namespace

// Returns the empty key for MouseButtonName.
std::string_view keyFamily(StringTable table) {
  return kFamilies[static_cast<std::size_t>(table)].key;
}

std::optional<StringTable> tableForFamily(std::string_view family) {
  // The empty key is rejected first; otherwise an empty family would match MouseButtonName.
  if (family.empty()) return std::nullopt;
  for (const Family& entry : kFamilies) {
    if (entry.key == family) return entry.table;
  }
  return std::nullopt;
}

// These are the texts used when no file is loaded, and the base that loadLanguageTables overlays.
// Button captions start as copies of the mouse button names, padded to 50 entries.
LanguageTables::LanguageTables() {
  mutableTable(StringTable::ButtonText) = filled(kButtonTexts, kButtonTextCount);
  mutableTable(StringTable::ButtonTip) = filled(kButtonTips, kButtonTextCount);
  mutableTable(StringTable::MouseButtonName) = filled(kMouseButtonNames, kMouseButtonNames.size());
  mutableTable(StringTable::ButtonCaption) = filled(kMouseButtonNames, kButtonCaptionCount);
  mutableTable(StringTable::FunctionName) = filled(kFunctionNames, kFunctionNameCount);
  mutableTable(StringTable::MenuText) = filled(kMenuTexts, kMenuTexts.size());
  mutableTable(StringTable::Message) = filled(kMessages, kMessageCount);
  mutableTable(StringTable::Tooltip) = filled(kTooltips, kTooltipCount);
  mutableTable(StringTable::MacroLine) = filled(kMacroLines, kMacroLines.size());
  mutableTable(StringTable::MacroButton) = filled(kMacroButtons, kMacroButtons.size());
  mutableTable(StringTable::Tab) = filled(kTabs, kTabs.size());
  mutableTable(StringTable::Caption) = filled(kCaptions, kCaptions.size());
  mutableTable(StringTable::RecordingNote) = filled(kRecordingNotes, kRecordingNotes.size());
  mutableTable(StringTable::Recovery) = filled(kRecoveryTexts, kRecoveryTexts.size());
}

std::vector<std::string>& LanguageTables::mutableTable(StringTable table) {
  return tables_[static_cast<std::size_t>(table)];
}

const std::vector<std::string>& LanguageTables::table(StringTable table) const {
  return tables_[static_cast<std::size_t>(table)];
}

// An out-of-range index gives the shared empty string instead of throwing.
const std::string& LanguageTables::text(StringTable which, std::size_t index) const {
  const auto& entries = table(which);
  return index < entries.size() ? entries[index] : emptyText();
}

// An unknown or empty family gives the empty string.
const std::string& LanguageTables::text(std::string_view family, std::size_t index) const {
  const auto which = tableForFamily(family);
  return which ? text(*which, index) : emptyText();
}

// Splits a key such as "msg_str12" into family "msg_str" and index 12 by scanning back over the
// trailing digits.
const std::string& LanguageTables::text(std::string_view key) const {
  std::size_t digits = key.size();
  while (digits > 0 && key[digits - 1] >= '0' && key[digits - 1] <= '9') --digits;
  // A key with no trailing digits, or more than nine, gives the empty string, and nine digits
  // always fit in std::size_t. An all-digit key gives an empty family, which tableForFamily
  // rejects.
  if (digits == key.size() || key.size() - digits > 9) return emptyText();
  std::size_t index = 0;
  std::from_chars(key.data() + digits, key.data() + key.size(), index);
  return text(key.substr(0, digits), index);
}

// The note is empty except for the languages that wiredOnlyNoteFor recognises.
std::string LanguageTables::deviceNotFoundText() const {
  return text(StringTable::Message, 0) + wiredOnlyNote_;
}

// Everything from the first '.' or '@' is dropped, hyphens become underscores and letters are
// lowercased; the part before the first underscore then picks the language. "zh-Hant" becomes
// "zh_hant" and "zh_TW.UTF-8" becomes "zh_tw", both Traditional Chinese. "zh_CN" is Simplified,
// and "C" or unknown codes fall back to English.
int languageIdFromLocale(std::string_view locale) {
  std::string name;
  for (const char c : locale.substr(0, locale.find_first_of(".@"))) {
    name += c == '-' ? '_' : asciiLower(c);
  }
  const std::string_view whole = name;
  const std::string_view language = whole.substr(0, whole.find('_'));
  if (language == "ja") return kLanguageJapanese;
  if (language == "ko") return kLanguageKorean;
  if (language == "de") return kLanguageGerman;
  if (language == "fr") return kLanguageFrench;
  if (language == "es") return kLanguageSpanish;
  if (language == "zh") {
    // The marker is searched anywhere in the name, so "zh_hant_tw" matches too.
    for (std::string_view traditional : {"_tw", "_hk", "_mo", "_hant"}) {
      if (whole.find(traditional) != whole.npos) return kLanguageTraditionalChinese;
    }
    return kLanguageSimplifiedChinese;
  }
  return kLanguageEnglish;
}

int languageIdFromLocaleVariables(std::string_view lcAll, std::string_view lcMessages,
                                  std::string_view lang) {
  // LC_ALL comes first, then LC_MESSAGES, then LANG. The first nonempty one decides, even if it
  // names an unknown language, which then gives English.
  for (std::string_view value : {lcAll, lcMessages, lang}) {
    if (!value.empty()) return languageIdFromLocale(value);
  }
  return kLanguageEnglish;
}

int userDefaultLanguageId() {
  const auto variable = [](const char* name) -> std::string_view {
    const char* value = std::getenv(name);
    // An unset variable counts as empty, the same as one set to "".
    return value ? value : "";
  };
  return languageIdFromLocaleVariables(variable("LC_ALL"), variable("LC_MESSAGES"),
                                       variable("LANG"));
}

int chooseLanguageId(const std::filesystem::path& settingsFile, int userDefaultId) {
  // A positive id in the settings file's LANG section wins. Any value that profileInt turns into
  // zero or less falls back to the user default with only its low 12 bits kept, so 0x1411 becomes
  // 0x411.
  const int fromFile = profileInt(readProfileString(settingsFile, "LANG", "id", ""));
  return fromFile > 0 ? fromFile : (userDefaultId & 0xFFF);
}

// Each note starts with two CR LF pairs, so it sits as a separate paragraph after message 0.
std::string_view wiredOnlyNoteFor(int languageId) {
  if (languageId == kLanguageTraditionalChinese) return "\r\n\r\n只支援有線模式";
  if (languageId == kLanguageKorean) {
    return "\r\n\r\n본 제품은 유선으로 사용할 경우에만 매크로 프로그램을 사용 할 수 있습니다";
  }
  return {};
}

LanguageTables loadLanguageTables(const ProfileFile& languageFile, int languageId) {
  LanguageTables tables;
  tables.languageId_ = languageId;
  tables.wiredOnlyNote_ = wiredOnlyNoteFor(languageId);
  // The section name is the id in decimal, so id 1041 reads section "1041".
  const std::string section = std::to_string(languageId);
  // Gives kNoString for an absent key; the loops compare against it to keep the built-in text.
  const auto lookUp = [&](std::string_view family, std::size_t index) {
    return languageFile.read(section, keyOf(family, index), kNoString);
  };

  for (const StringTable which : {StringTable::ButtonText, StringTable::ButtonTip}) {
    // Only indices 0 to 19 are read, though both tables have 21 entries, so entry 20 keeps its
    // built-in value.
    for (std::size_t i = 0; i < 20; ++i) {
      std::string value = lookUp(keyFamily(which), i);
      if (value != kNoString) tables.mutableTable(which)[i] = std::move(value);
    }
  }

  // Button captions; a translated caption renames the physical button too.
  auto& names = tables.mutableTable(StringTable::MouseButtonName);
  auto& captions = tables.mutableTable(StringTable::ButtonCaption);
  for (std::size_t i = 0; i < kMouseButtonNames.size(); ++i) {
    std::string value = lookUp("button_cap_str", i);
    if (value != kNoString) {
      // The last index holds the end marker, so a caption there changes only the caption table,
      // never the button names. An untranslated caption is copied from the names, which may
      // already hold earlier translated captions.
      if (i < kMouseButtonNames.size() - 1) names[i] = value;
      captions[i] = std::move(value);
    } else {
      captions[i] = names[i];
    }
  }

  // Function names end at the built-in end marker, which the file cannot change.
  auto& functions = tables.mutableTable(StringTable::FunctionName);
  for (std::size_t i = 0; i < kFunctionNames.size(); ++i) {
    // The loop writes the end marker and stops, so the file cannot move or replace it and no
    // entries after it are read.
    if (kFunctionNames[i] == kEndMarker) {
      functions[i] = kEndMarker;
      break;
    }
    std::string value = lookUp("func_str", i);
    // Both translated and built-in texts are unescaped with CR LF line breaks.
    functions[i] =
        unescape(value != kNoString ? std::move(value) : std::string(kFunctionNames[i]), "\r\n");
  }

  auto& menu = tables.mutableTable(StringTable::MenuText);
  for (std::size_t i = 0; i < kMenuTexts.size(); ++i) {
    // Menu, tab and caption texts are read with the built-in text as the default and are not
    // unescaped.
    menu[i] = languageFile.read(section, keyOf("memu_str", i), kMenuTexts[i]);
  }

  // Messages: the file may fill the end-marker entry (the declined-upgrade text).
  auto& messages = tables.mutableTable(StringTable::Message);
  // The bound is inclusive, so the end-marker slot is read too; without a file entry it keeps the
  // marker.
  for (std::size_t i = 0; i <= kMessageEndIndex; ++i) {
    std::string value = lookUp("msg_str", i);
    messages[i] =
        unescape(value != kNoString ? std::move(value) : std::string(kMessages[i]), "\r\n");
  }

  // These tables take file entries as written, without unescaping.
  for (const auto& [which, count] :
       {std::pair{StringTable::Tooltip, kTooltips.size()},
        std::pair{StringTable::MacroLine, kMacroLines.size()},
        std::pair{StringTable::MacroButton, kMacroButtons.size()},
        std::pair{StringTable::RecordingNote, kRecordingNotes.size()}}) {
    for (std::size_t i = 0; i < count; ++i) {
      std::string value = lookUp(keyFamily(which), i);
      if (value != kNoString) tables.mutableTable(which)[i] = std::move(value);
    }
  }

  auto& tabs = tables.mutableTable(StringTable::Tab);
  for (std::size_t i = 0; i < kTabs.size(); ++i) {
    tabs[i] = languageFile.read(section, keyOf("tab_str", i), kTabs[i]);
  }
  // Only the fifth tab has its escapes turned into bare LF line breaks.
  tabs[4] = unescape(tabs[4], "\n");

  auto& captionTexts = tables.mutableTable(StringTable::Caption);
  for (std::size_t i = 0; i < kCaptions.size(); ++i) {
    // Index 5 is never read and stays empty.
    if (i == kUnusedCaption) continue;
    captionTexts[i] = languageFile.read(section, keyOf("caption_str", i), kCaptions[i]);
  }

  // Recovery texts: escapes as in the messages.
  auto& recovery = tables.mutableTable(StringTable::Recovery);
  for (std::size_t i = 0; i < kRecoveryTexts.size(); ++i) {
    std::string value = lookUp("recovery_str", i);
    // Only file entries are unescaped; the built-in recovery texts already hold real line breaks.
    if (value != kNoString) recovery[i] = unescape(std::move(value), "\r\n");
  }
  return tables;
}

LanguageTables loadLanguageTables(const std::filesystem::path& settingsFile,
                                  const std::filesystem::path& languageFile, int userDefaultId) {
  const int languageId = chooseLanguageId(settingsFile, userDefaultId);
  const auto file = ProfileFile::load(languageFile);
  // A language file that fails to load is replaced by an empty ProfileFile, while the chosen id
  // and its note still apply.
  return loadLanguageTables(file ? *file : ProfileFile(), languageId);
}

namespace {

// Null until installLanguage runs; after that it points to a static that lives until program exit.
std::atomic<const LanguageTables*> installed{nullptr};

// Built on first use by the constructor, so readers before installation see the built-in defaults.
const LanguageTables& builtInTables() {
  static const LanguageTables tables;
  return tables;
}

}  // namespace

const LanguageTables& currentLanguage() {
  // The acquire load pairs with the release store in installLanguage, so a reader that sees the
  // pointer also sees the fully built tables.
  const LanguageTables* tables = installed.load(std::memory_order_acquire);
  return tables ? *tables : builtInTables();
}

// Only the first call installs. Later calls return false and their tables are discarded, so
// references taken from currentLanguage stay valid for the whole run.
bool installLanguage(LanguageTables tables) {
  static std::once_flag once;
  bool done = false;
  std::call_once(once, [&] {
    // Kept for the whole run: readers may hold references at any time.
    static const LanguageTables kept(std::move(tables));
    installed.store(&kept, std::memory_order_release);
    done = true;
  });
  return done;
}

}  // namespace vexmo::i18n
