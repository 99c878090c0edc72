// The language texts the pages show, looked up by their full key ("tab_str0",
// "button_tip_str12"). Taken once, when the elements are created.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "settings/texts.h"
#include "skin/window_painter.h"

namespace vexmo::i18n {
class LanguageTables;
}

namespace vexmo::pages {

class PageTexts {
 public:
  using Lookup = std::function<std::string(std::string_view key)>;

  // English built-in texts only.
  PageTexts();
  explicit PageTexts(Lookup lookup, std::string deviceNotFound = {});
  // Texts of `tables`, which must outlive this object.
  static PageTexts fromLanguageTables(const i18n::LanguageTables& tables);

  // The text of `key`. Keys the built-in tables have no entry for (the load,
  // save, default and no-function buttons) fall back to an English text when
  // the language leaves them out.
  std::string text(std::string_view key) const;
  // Message 0 followed by the wired-only note of the language.
  const std::string& deviceNotFound() const { return deviceNotFound_; }
  // The same texts for the settings code (function and button names).
  settings::Texts settingsTexts() const;
  // The texts of the recording prompt the window painter draws.
  skin::PromptTexts recordingPrompts() const;

 private:
  Lookup lookup_;
  std::string deviceNotFound_;
};

}  // namespace vexmo::pages
