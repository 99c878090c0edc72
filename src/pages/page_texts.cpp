/*
 * Supplies the pages' texts from a lookup function, with a small table of English texts for a few
 * keys. The default constructor binds the lookup to the current language's tables, and text()
 * falls back to the table when the lookup gives nothing. settingsTexts and recordingPrompts build
 * further text sets from the same lookup.
 */
#include "pages/page_texts.h"

#include <array>
#include <utility>

#include "i18n/language_tables.h"

namespace vexmo::pages {

namespace {

struct Fallback {
  std::string_view key;
  std::string_view text;
};

// Used only when the lookup is empty or returns an empty text for one of these keys.
constexpr std::array<Fallback, 8> kFallbacks = {{
    {"button_str10", "Load"},
    {"button_str11", "Save"},
    {"button_str12", "Default"},
    {"button_str13", "No function"},
    {"button_tip_str10", "Copy the selected macro into the editor"},
    {"button_tip_str11", "Store the edited macro in the selected slot"},
    {"button_tip_str12", "Give the selected button its default function"},
    {"button_tip_str13", "Give the selected button no function"},
}};

}  // namespace

PageTexts::PageTexts() : PageTexts(fromLanguageTables(i18n::currentLanguage())) {}

PageTexts::PageTexts(Lookup lookup, std::string deviceNotFound)
    : lookup_(std::move(lookup)), deviceNotFound_(std::move(deviceNotFound)) {}

PageTexts PageTexts::fromLanguageTables(const i18n::LanguageTables& tables) {
  // The lambda captures the tables by reference, so they must outlive this PageTexts and every
  // copy of its lookup.
  return PageTexts([&tables](std::string_view key) { return tables.text(key); },
                   tables.deviceNotFoundText());
}

settings::Texts PageTexts::settingsTexts() const {
  return settings::Texts(
      [lookup = lookup_](std::string_view family, int index) -> std::optional<std::string> {
        if (!lookup || index < 0) return std::nullopt;
        std::string found = lookup(std::string(family) + std::to_string(index));
        if (found.empty()) return std::nullopt;
        return found;
      });
}

skin::PromptTexts PageTexts::recordingPrompts() const {
  skin::PromptTexts prompts;
  prompts.startRecording = text("msg_str20");
  prompts.stopRecording = text("msg_str21");
  prompts.waitKeyboard = text("msg_str15");
  prompts.waitMouse = text("msg_str16");
  prompts.waitScroll = text("msg_str17");
  prompts.pressKey = text("msg_str22");
  prompts.windowOnly = text("record_str0");
  return prompts;
}

// An unknown key with no fallback returns an empty string, which callers receive as the text.
std::string PageTexts::text(std::string_view key) const {
  std::string found = lookup_ ? lookup_(key) : std::string();
  if (!found.empty()) return found;
  for (const Fallback& fallback : kFallbacks) {
    if (fallback.key == key) return std::string(fallback.text);
  }
  return found;
}

}  // namespace vexmo::pages
