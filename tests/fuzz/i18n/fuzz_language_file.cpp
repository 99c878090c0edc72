// Loads arbitrary bytes as the language file under a few language ids and
// checks the invariants every reader of the tables relies on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "i18n/format.h"
#include "i18n/language_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexmo::i18n;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const ProfileFile file = ProfileFile::fromBytes(bytes);
  const LanguageTables builtIn;
  // The raw input as a format text, with arguments of every kind.
  (void)formatText(bytes, 7, "name", -2.5, 0xFFFFFFFFu, -1, 'c');
  for (const int id : {kLanguageJapanese, kLanguageTraditionalChinese, kLanguageKorean, 1}) {
    const LanguageTables tables = loadLanguageTables(file, id);
    if (tables.text(StringTable::FunctionName, 30) != kEndMarker) std::abort();
    if (tables.text(StringTable::MouseButtonName, 11) != kEndMarker) std::abort();
    for (std::size_t t = 0; t < kStringTableCount; ++t) {
      const auto which = static_cast<StringTable>(t);
      if (tables.table(which).size() != builtIn.table(which).size()) std::abort();
    }
    // Translated texts are format strings: any of them with any arguments.
    for (std::size_t i = 0; i < 29; ++i) {
      (void)formatText(tables.text(StringTable::Message, i), 42, "name", 1.5);
    }
    for (std::size_t i = 0; i < 16; ++i) {
      (void)formatText(tables.text(StringTable::MacroLine, i), "key");
    }
    (void)tables.deviceNotFoundText();
  }
  return 0;
}
