/*
 * Resolves display texts by family name and index through an optional lookup function, falling
 * back to built-in defaults. fromLanguageTables binds that function to loaded language tables. The
 * named accessors bound-check their index against the built-in tables and return an empty string
 * when it is out of range.
 */
#include "settings/texts.h"

#include "i18n/language_tables.h"
#include "settings/settings_model.h"

namespace vexmo::settings {

// The tables are captured by reference, so they must outlive every copy of the returned Texts.
Texts Texts::fromLanguageTables(const i18n::LanguageTables& tables) {
  // An entry the tables hold is the text, even when the language file emptied
  // it (the macro texts read the same tables the same way).
  return Texts([&tables](std::string_view family, int index) -> std::optional<std::string> {
    const auto which = i18n::tableForFamily(family);
    // An unknown family or an index past the table yields nothing, so lookup uses the fallback.
    if (!which || index < 0 || static_cast<std::size_t>(index) >= tables.table(*which).size()) {
      return std::nullopt;
    }
    return tables.text(*which, static_cast<std::size_t>(index));
  });
}

std::string Texts::lookup(std::string_view family, int index, std::string_view fallback) const {
  if (lookup_) {
    if (auto text = lookup_(family, index)) return *text;
  }
  return std::string(fallback);
}

std::string Texts::functionName(int listIndex) const {
  if (listIndex < 0 || listIndex >= static_cast<int>(kFunctionTable.size())) return {};
  return lookup("func_str", listIndex,
                kFunctionTable[static_cast<std::size_t>(listIndex)].defaultName);
}

std::string Texts::positionName(int position) const {
  if (position < 0 || position >= kPositionCount) return {};
  return lookup("button_cap_str", position,
                kPositions[static_cast<std::size_t>(position)].defaultName);
}

// Uses caption entry 8. With the defaults, profile 0 gives "Mode 1".
std::string Texts::defaultProfileName(int profile) const {
  return lookup("caption_str", 8, "Mode") + " " + std::to_string(profile + 1);
}

// Indices other than 13 and 14 fall back to an empty string.
std::string Texts::message(int index) const {
  std::string_view fallback;
  if (index == 13) fallback = "Reset";
  if (index == 14) fallback = "All setting will lose, continue?";
  return lookup("msg_str", index, fallback);
}

}  // namespace vexmo::settings
