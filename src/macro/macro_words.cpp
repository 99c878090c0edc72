/*
 * Serves the built-in English texts through the MacroWords interface from one fixed table of
 * (family, index, text) rows. Lookup is a linear search on both family and index, and a key not in
 * the table gives an empty string. The single instance is a function-local static, built on the
 * first call and shared by every later caller. Several rows are formats whose %s or %d the caller
 * fills.
 */
#include "macro/macro_words.h"

#include <array>

namespace vexmo::macro {
namespace {

struct Entry {
  std::string_view family;
  int index;
  std::string_view text;
};

constexpr std::array kEnglish{
    Entry{"macro_str", 0, "Execute one time"},
    Entry{"macro_str", 1, "Loop mode"},
    Entry{"macro_str", 2, "Firekey mode"},
    Entry{"macro_str", 3, "Press & hold Keyboard  %s"},
    Entry{"macro_str", 4, "Release Keyboard  %s"},
    Entry{"macro_str", 5, "Wait %d ms"},
    Entry{"macro_str", 6, "Jump to address %d"},
    Entry{"macro_str", 7, "Set ACC=ACC-1, if ACC!=0 then jump to address %d"},
    Entry{"macro_str", 8, "Set ACC=%d"},
    Entry{"macro_str", 9, "Release Consumer-key"},
    Entry{"macro_str", 10, "Press & hold Consumer-key  %s"},
    Entry{"macro_str", 11, "Mouse Movement (%d , %d)"},
    Entry{"macro_str", 12, "Wheel Scrolling  %d count(unit)"},
    Entry{"macro_str", 13, "Press & hold mouse button %s"},
    Entry{"macro_str", 14, "Release mouse button %s"},
    Entry{"macro_str", 15, "System command"},
    Entry{"macro_bt_str", 0, "Left"},
    Entry{"macro_bt_str", 1, "Right"},
    Entry{"macro_bt_str", 2, "Middle"},
    Entry{"macro_bt_str", 3, "B4"},
    Entry{"macro_bt_str", 4, "B5"},
    Entry{"msg_str", 2, "Remaining: %d B , Total: %d B"},
    Entry{"msg_str", 3, "Overwrite"},
    Entry{"msg_str", 4, "Overwrite macro '%s' ?"},
    Entry{"msg_str", 5, "Defrag"},
    Entry{"msg_str", 6,
          "Not enough continuous space to save, defrag the memory?\r\n**CAUTION !! don't un-plug "
          "the mouse until during the defragment**\r\n**Suggest to backup before defragment**"},
    Entry{"msg_str", 7, "Remove"},
    Entry{"msg_str", 8, "Remove macro '%s' ?"},
    Entry{"msg_str", 9, "insufficient memory !!"},
    Entry{"caption_str", 6, "Unknown"},
    Entry{"caption_str", 7, "Empty"},
};

class EnglishWords final : public MacroWords {
 public:
  // Compares the family text and the index; the same index in another family is a different row,
  // so ("msg_str", 3) and ("macro_str", 3) never collide.
  std::string text(std::string_view family, int index) const override {
    for (const auto& entry : kEnglish) {
      if (entry.family == family && entry.index == index) return std::string(entry.text);
    }
    return {};
  }
};

}  // namespace

const MacroWords& englishMacroWords() {
  // Built once, on the first call; each call returns a reference to that same object, which lives
  // until the program ends.
  static const EnglishWords words;
  return words;
}

}  // namespace vexmo::macro
