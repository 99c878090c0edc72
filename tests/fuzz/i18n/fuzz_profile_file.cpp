// Parses arbitrary bytes as a profile file, reads and writes keys, and checks
// that a written key reads back and that writing keeps the file parseable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "i18n/profile_file.h"
#include "i18n/utf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vexmo::i18n::ProfileFile;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The conversions agree with each other on any input.
  const std::string valid = vexmo::i18n::toValidUtf8(bytes);
  const std::u16string utf16 = vexmo::i18n::utf8ToUtf16(bytes);
  if (vexmo::i18n::utf16ToUtf8(utf16) != valid) std::abort();
  if (vexmo::i18n::utf16Length(bytes) != utf16.size()) std::abort();
  if (vexmo::i18n::utf8FromUtf16LittleEndian(vexmo::i18n::utf16ToLittleEndian(utf16)) != valid) {
    std::abort();
  }

  ProfileFile file = ProfileFile::fromBytes(bytes);
  if (file.bytes() != bytes) std::abort();  // parsing alone must not change a byte

  for (const std::string& section : file.sections()) {
    for (const std::string& key : file.keys(section)) {
      const auto value = file.value(section, key);
      if (!value || value->size() > 4 * vexmo::i18n::kMaxProfileValueLength) std::abort();
    }
  }
  // Names and a value taken from the input itself, so writes hit existing
  // sections and keys as often as new ones.
  const std::size_t cut = size / 3;
  const std::string section(bytes.substr(0, cut % 8));
  const std::string key(bytes.substr(cut, cut % 6));
  const std::string value(bytes.substr(2 * cut, cut % 20));
  if (file.set(section, key, value)) {
    const ProfileFile reread = ProfileFile::fromBytes(file.bytes());
    if (reread.encoding() != file.encoding()) std::abort();
    // What reading gives for a written value: blanks around it dropped, one
    // pair of enclosing quotes dropped, cut at 999 UTF-16 units.
    std::string_view expected = value;
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!expected.empty() && blank(expected.front())) expected.remove_prefix(1);
    while (!expected.empty() && blank(expected.back())) expected.remove_suffix(1);
    if (expected.size() >= 2 && expected.front() == '"' && expected.back() == '"') {
      expected = expected.substr(1, expected.size() - 2);
    }
    if (reread.value(section, key) !=
        vexmo::i18n::truncateToUtf16Units(expected, vexmo::i18n::kMaxProfileValueLength)) {
      std::abort();
    }
  }
  return 0;
}
