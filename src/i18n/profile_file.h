// Reader and writer of profile files ("set.ini", "language.ini"): sections
// in square brackets, "key=value" lines. Section and key names are compared
// without regard to (ASCII) case; blanks around a value are dropped, then one
// pair of enclosing double quotes, and the value is cut to 999 characters
// (UTF-16 code units, never splitting a character). Files are UTF-16LE with a
// byte-order mark, or UTF-8 with or without one; every string going in or out
// is UTF-8. Writing a key changes only that key's line (or adds one) and
// keeps every other byte of the file and its encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vexmo::i18n {

inline constexpr std::size_t kMaxProfileValueLength = 999;

enum class TextEncoding { Utf8, Utf8WithBom, Utf16LittleEndian };

// One profile file in memory. Parse once, look up many times; a default
// constructed object is an empty UTF-8 file.
class ProfileFile {
 public:
  ProfileFile() = default;

  static ProfileFile fromBytes(std::string_view bytes);
  // Nothing when the file cannot be read (missing, a folder, no permission).
  static std::optional<ProfileFile> load(const std::filesystem::path& file);

  // The value of a key, with the reading rules above; nothing when the
  // section or the key is missing.
  std::optional<std::string> value(std::string_view section, std::string_view key) const;
  std::string read(std::string_view section, std::string_view key,
                   std::string_view defaultValue) const;

  bool hasSection(std::string_view section) const;
  // Names as written in the file, in file order; a repeated section or key is
  // listed once (only its first occurrence is ever read).
  std::vector<std::string> sections() const;
  std::vector<std::string> keys(std::string_view section) const;

  // Sets a key, adding the key or the section when missing. Refuses (returns
  // false, changes nothing) a blank section or key, line breaks anywhere, a
  // key holding '=' or starting with '[' or ';', and a section holding ']'.
  // Invalid UTF-8 in names or value is written as U+FFFD.
  bool set(std::string_view section, std::string_view key, std::string_view value);

  TextEncoding encoding() const { return encoding_; }
  // The whole file in its own encoding, byte-order mark included.
  std::string bytes() const;
  // Writes through a temporary file in the same folder that then replaces
  // the target, so a failed write never leaves half a file.
  bool save(const std::filesystem::path& file) const;

 private:
  enum class LineKind { Other, Section, Entry };
  struct Line {
    std::string raw;  // content bytes in the file's encoding, no terminator
    std::string eol;  // terminator bytes in the file's encoding, empty on the last line
    LineKind kind = LineKind::Other;
    std::string name;   // section or key name, UTF-8, trimmed
    std::string value;  // UTF-8, trimmed, quotes still on
  };

  void parseLine(Line& line) const;
  std::string decode(std::string_view raw) const;
  std::string encode(std::string_view utf8) const;
  void buildIndex();
  std::optional<std::size_t> findSection(std::string_view section) const;
  std::size_t sectionEnd(std::size_t header) const;
  std::optional<std::size_t> findEntry(std::string_view section, std::string_view key) const;

  TextEncoding encoding_ = TextEncoding::Utf8;
  std::string defaultEol_ = "\r\n";  // in UTF-8; encoded when lines are added
  std::vector<Line> lines_;
  // Lower-case section name to its first header line; lower-case section
  // name, '\n', lower-case key to the key's first line in that section.
  std::unordered_map<std::string, std::size_t> sectionIndex_;
  std::unordered_map<std::string, std::size_t> entryIndex_;
};

// Reads one value of a profile file; defaultValue when the file, the section
// or the key is missing.
std::string readProfileString(const std::filesystem::path& file, std::string_view section,
                              std::string_view key, std::string_view defaultValue);

// Writes one value, creating the file or the section when missing. False when
// the file cannot be read or written or the names or value are refused.
bool writeProfileString(const std::filesystem::path& file, std::string_view section,
                        std::string_view key, std::string_view value);

// The whole-number reading of a profile value: optional blanks and sign, then
// decimal digits up to the first other character; 0 when there are no digits
// or the number does not fit in an int.
int profileInt(std::string_view value);

}  // namespace vexmo::i18n
