// The language texts the settings code shows. The window and the command-line
// tool hand in a lookup over the current language tables; any text the lookup
// does not know falls back to the built-in English default. A text the
// language file sets to nothing is known, and blank.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vexmo::i18n {
class LanguageTables;
}

namespace vexmo::settings {

// Looks up a text by key family and number, e.g. ("func_str", 3) or
// ("msg_str", 14). Returns nothing when the language has no such text.
using TextLookup = std::function<std::optional<std::string>(std::string_view family, int index)>;

class Texts {
 public:
  Texts() = default;
  explicit Texts(TextLookup lookup) : lookup_(std::move(lookup)) {}
  // Texts of the current language tables, which must outlive this object.
  static Texts fromLanguageTables(const i18n::LanguageTables& tables);

  // Name of function-table entry `listIndex` ("func_str%d").
  std::string functionName(int listIndex) const;
  // Name of button position `position` ("button_cap_str%d").
  std::string positionName(int position) const;
  // What an empty profile name shows: "Mode" ("caption_str8"), a blank and
  // profile + 1.
  std::string defaultProfileName(int profile) const;
  // Message "msg_str%d"; only the reset question (13 caption, 14 text) has a
  // built-in default here.
  std::string message(int index) const;

 private:
  std::string lookup(std::string_view family, int index, std::string_view fallback) const;

  TextLookup lookup_;
};

}  // namespace vexmo::settings
