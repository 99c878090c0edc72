// The words of the macro subsystem: instruction texts, button words,
// messages and captions, looked up by language key family and index.
#pragma once

#include <string>
#include <string_view>

namespace vexmo::macro {

class MacroWords {
 public:
  virtual ~MacroWords() = default;
  // The current language's text of key family + index, e.g. ("macro_str", 3)
  // for `macro_str3`.
  virtual std::string text(std::string_view family, int index) const = 0;
};

// The built-in English texts of every key the macro subsystem uses
// ("macro_str", "macro_bt_str", "msg_str", "caption_str"); empty for others.
const MacroWords& englishMacroWords();

}  // namespace vexmo::macro
