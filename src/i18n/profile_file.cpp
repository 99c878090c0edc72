/*
 * Splits a profile file's bytes into lines that keep their raw bytes and terminators, classifies
 * each line as a section header, an entry or other text, and indexes the first occurrence of every
 * section and key for case-insensitive lookup. Reads go only through that index. set edits or
 * inserts lines, parses each new line and rebuilds the index when line positions shift. bytes()
 * joins raw and terminator bytes after the byte-order mark, so lines that set did not touch are
 * written back unchanged. The free functions wrap load-and-read and load-set-save for a single
 * value, and profileInt reads numbers.
 */
#include "i18n/profile_file.h"

#include <limits>
#include <span>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "common/ascii_case.h"
#include "common/file_bytes.h"
#include "common/file_replacement.h"
#include "i18n/utf.h"

namespace vexmo::i18n {

namespace {

// Language and settings files are some tens of KB; anything past a few MB
// is not one and is not read.
constexpr std::size_t kLargestProfileFile = 4 * 1024 * 1024;
constexpr std::string_view kUtf16Bom = "\xFF\xFE";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// How a section or key name is compared: blanks around it ignored, ASCII
// letters in lower case, invalid UTF-8 as U+FFFD (names read from the file are
// always valid, so a name asked for must be made so too).
std::string indexName(std::string_view name) {
  name = trim(name);
  // The loop has no increment of its own; decodeUtf8 moves pos past each character. Only a name
  // holding U+FFFD goes through toValidUtf8 before it is lowered.
  for (std::size_t pos = 0; pos < name.size();) {
    if (decodeUtf8(name, pos) == kReplacementCharacter) return lowerAscii(toValidUtf8(name));
  }
  return lowerAscii(name);
}

// Reinterprets the characters in place, so the span is only valid while text's storage lives.
std::span<const std::uint8_t> asBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

bool hasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != text.npos;
}

}  // namespace

ProfileFile ProfileFile::fromBytes(std::string_view bytes) {
  ProfileFile file;
  std::size_t start = 0;
  std::size_t unit = 1;
  // Only the little-endian UTF-16 mark is recognised; a file with neither mark is read as plain
  // UTF-8.
  if (bytes.starts_with(kUtf16Bom)) {
    file.encoding_ = TextEncoding::Utf16LittleEndian;
    start = kUtf16Bom.size();
    unit = 2;
  } else if (bytes.starts_with(kUtf8Bom)) {
    file.encoding_ = TextEncoding::Utf8WithBom;
    start = kUtf8Bom.size();
  }
  // In UTF-16 mode two bytes form one unit, low byte first: 0x0A 0x00 gives 10, a '\n'. The loop
  // condition guarantees that bytes[i + 1] exists.
  const auto unitAt = [&](std::size_t i) -> unsigned {
    const auto low = static_cast<unsigned char>(bytes[i]);
    return unit == 1 ? low
                     : low | (static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8);
  };
  bool eolSeen = false;
  std::size_t lineStart = start;
  std::size_t i = start;
  // A stray odd byte at the end of a UTF-16 file is not a whole unit, so the loop stops before it
  // and it lands in the last line's raw bytes.
  while (i + unit <= bytes.size()) {
    const unsigned c = unitAt(i);
    if (c != '\r' && c != '\n') {
      i += unit;
      continue;
    }
    std::size_t eolLength = unit;
    // "\r\n" is one terminator of two units (4 bytes in UTF-16); a lone '\r' or '\n' is one unit.
    if (c == '\r' && i + 2 * unit <= bytes.size() && unitAt(i + unit) == '\n') eolLength = 2 * unit;
    Line line;
    line.raw = bytes.substr(lineStart, i - lineStart);
    line.eol = bytes.substr(i, eolLength);
    // The first terminator becomes the style for lines that set adds; a file with no line break
    // keeps "\r\n".
    if (!eolSeen) {
      file.defaultEol_ = file.decode(line.eol);
      eolSeen = true;
    }
    file.lines_.push_back(std::move(line));
    i += eolLength;
    lineStart = i;
  }
  // Text after the last terminator becomes a final line with an empty eol; a file ending in a
  // terminator gets no empty last line.
  if (lineStart < bytes.size()) {
    Line last;
    last.raw = bytes.substr(lineStart);
    file.lines_.push_back(std::move(last));
  }
  // Every line must be parsed before indexing, because buildIndex reads each line's kind and name.
  for (Line& line : file.lines_) file.parseLine(line);
  file.buildIndex();
  return file;
}

std::optional<ProfileFile> ProfileFile::load(const std::filesystem::path& file) {
  std::error_code error;
  // The error_code overload does not throw; a missing path or a folder yields nothing.
  if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
  const auto bytes = readFileText(file, kLargestProfileFile);
  if (!bytes) return std::nullopt;
  return fromBytes(*bytes);
}

std::string ProfileFile::decode(std::string_view raw) const {
  if (encoding_ == TextEncoding::Utf16LittleEndian) return utf8FromUtf16LittleEndian(asBytes(raw));
  return toValidUtf8(raw);
}

std::string ProfileFile::encode(std::string_view utf8) const {
  if (encoding_ != TextEncoding::Utf16LittleEndian) return std::string(utf8);
  const std::vector<std::uint8_t> bytes = utf8ToUtf16LittleEndian(utf8);
  return {bytes.begin(), bytes.end()};
}

void ProfileFile::parseLine(Line& line) const {
  line.kind = LineKind::Other;
  line.name.clear();
  line.value.clear();
  const std::string decoded = decode(line.raw);
  const std::string_view text = trim(decoded);
  // Blank lines and lines starting with ';' stay Other and are never indexed.
  if (text.empty() || text.front() == ';') return;
  if (text.front() == '[') {
    // The last ']' closes the header, so "[a]b]" names section "a]b", and text after it, as in
    // "[s] x", is ignored. A '[' line with no ']' falls through and becomes an entry if it holds
    // '='.
    const std::size_t close = text.rfind(']');
    if (close != text.npos) {
      line.kind = LineKind::Section;
      line.name = trim(text.substr(1, close - 1));
      return;
    }
  }
  // The first '=' splits, so "a=b=c" is key "a" with value "b=c".
  const std::size_t equals = text.find('=');
  if (equals == text.npos) return;
  line.kind = LineKind::Entry;
  line.name = trim(text.substr(0, equals));
  line.value = trim(text.substr(equals + 1));
}

void ProfileFile::buildIndex() {
  sectionIndex_.clear();
  entryIndex_.clear();
  std::optional<std::string> section;  // lower-case name of the section being read
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    if (line.kind == LineKind::Section) {
      std::string name = indexName(line.name);
      // Only the first section of a name is ever read.
      section =
          sectionIndex_.emplace(name, i).second ? std::optional(std::move(name)) : std::nullopt;
    } else if (line.kind == LineKind::Entry && section) {
      // '\n' never occurs in a name read from the file, so joining with it cannot make two
      // different pairs collide.
      entryIndex_.emplace(*section + '\n' + indexName(line.name), i);
    }
  }
}

std::optional<std::size_t> ProfileFile::findSection(std::string_view section) const {
  const auto found = sectionIndex_.find(indexName(section));
  if (found == sectionIndex_.end()) return std::nullopt;
  return found->second;
}

std::size_t ProfileFile::sectionEnd(std::size_t header) const {
  // Ends at the next header of any name or at the end of the file.
  std::size_t i = header + 1;
  while (i < lines_.size() && lines_[i].kind != LineKind::Section) ++i;
  return i;
}

std::optional<std::size_t> ProfileFile::findEntry(std::string_view section,
                                                  std::string_view key) const {
  const auto found = entryIndex_.find(indexName(section) + '\n' + indexName(key));
  if (found == entryIndex_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> ProfileFile::value(std::string_view section,
                                              std::string_view key) const {
  const auto entry = findEntry(section, key);
  if (!entry) return std::nullopt;
  std::string_view text = lines_[*entry].value;
  // Both ends must be quotes, so a lone '"' stays as it is and "\"\"" becomes empty.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    text = text.substr(1, text.size() - 2);
  }
  return truncateToUtf16Units(text, kMaxProfileValueLength);
}

std::string ProfileFile::read(std::string_view section, std::string_view key,
                              std::string_view defaultValue) const {
  if (auto found = value(section, key)) return std::move(*found);
  // The default is cut to the same length, so read never returns more than 999 units.
  return truncateToUtf16Units(defaultValue, kMaxProfileValueLength);
}

bool ProfileFile::hasSection(std::string_view section) const {
  return findSection(section).has_value();
}

std::vector<std::string> ProfileFile::sections() const {
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  for (const Line& line : lines_) {
    // Duplicates are matched in lower case; the first spelling is the one listed.
    if (line.kind == LineKind::Section && seen.insert(lowerAscii(line.name)).second) {
      names.push_back(line.name);
    }
  }
  return names;
}

std::vector<std::string> ProfileFile::keys(std::string_view section) const {
  std::vector<std::string> names;
  const auto header = findSection(section);
  if (!header) return names;
  std::unordered_set<std::string> seen;
  const std::size_t end = sectionEnd(*header);
  for (std::size_t i = *header + 1; i < end; ++i) {
    // Only lines under the first header of the name are scanned, matching what lookups read.
    if (lines_[i].kind == LineKind::Entry && seen.insert(lowerAscii(lines_[i].name)).second) {
      names.push_back(lines_[i].name);
    }
  }
  return names;
}

bool ProfileFile::set(std::string_view sectionName, std::string_view keyName,
                      std::string_view valueText) {
  // Line breaks are checked before trimming, because a break anywhere would split the line when
  // the file is next loaded.
  if (hasLineBreak(sectionName) || hasLineBreak(keyName) || hasLineBreak(valueText)) return false;
  const std::string validSection = toValidUtf8(trim(sectionName));
  const std::string validKey = toValidUtf8(trim(keyName));
  const std::string value = toValidUtf8(valueText);
  const std::string_view section = validSection;
  const std::string_view key = validKey;
  // A ']' would end the header early, an '=' would move the key/value split, and a leading '[' or
  // ';' would be read back as a header or a comment.
  if (section.empty() || key.empty() || section.find(']') != section.npos ||
      key.find('=') != key.npos || key.front() == '[' || key.front() == ';') {
    return false;
  }
  const std::string eol = encode(defaultEol_);
  const auto newLine = [&](std::string_view text) {
    Line line;
    line.raw = encode(text);
    line.eol = eol;
    // Parsing gives the new line the kind and name that buildIndex needs.
    parseLine(line);
    return line;
  };
  // A line that was the file's last one gets a terminator before anything
  // follows it; in a UTF-16 file a stray odd byte at its end is completed to
  // a whole code unit first, so the lines after it stay aligned.
  const auto terminate = [&](std::size_t index) {
    Line& line = lines_[index];
    if (!line.eol.empty()) return;
    if (encoding_ == TextEncoding::Utf16LittleEndian && line.raw.size() % 2 != 0) {
      line.raw.push_back('\0');
      parseLine(line);
    }
    line.eol = eol;
  };

  const auto header = findSection(section);
  if (!header) {
    // The new section follows the last line, separated by one blank line unless that line is
    // already blank; in an empty file the header comes first.
    if (!lines_.empty()) {
      terminate(lines_.size() - 1);
      if (!trim(decode(lines_.back().raw)).empty()) lines_.push_back(newLine(""));
    }
    lines_.push_back(newLine("[" + std::string(section) + "]"));
    lines_.push_back(newLine(std::string(key) + "=" + value));
    buildIndex();
    return true;
  }
  if (const auto entry = findEntry(section, key)) {
    Line& line = lines_[*entry];
    // Rewritten with the stored key spelling and no blanks or quotes, so "Id = \"5\"" becomes
    // "Id=7". The eol and line positions stay the same, so the index needs no rebuild.
    line.raw = encode(line.name + "=" + value);
    parseLine(line);
    return true;
  }
  // New key: after the section's last non-blank line, so blank lines that
  // separate it from the next section stay where they are.
  std::size_t after = *header;
  for (std::size_t i = *header + 1; i < sectionEnd(*header); ++i) {
    if (!trim(decode(lines_[i].raw)).empty()) after = i;
  }
  terminate(after);
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after) + 1,
                newLine(std::string(key) + "=" + value));
  // The insertion shifted every later line, so the stored line numbers are stale until the index
  // is rebuilt.
  buildIndex();
  return true;
}

std::string ProfileFile::bytes() const {
  std::string out;
  if (encoding_ == TextEncoding::Utf16LittleEndian) out = kUtf16Bom;
  if (encoding_ == TextEncoding::Utf8WithBom) out = kUtf8Bom;
  for (const Line& line : lines_) {
    out += line.raw;
    out += line.eol;
  }
  return out;
}

bool ProfileFile::save(const std::filesystem::path& file) const {
  // A new temporary file renamed over the old one, which keeps its permissions.
  const std::string content = bytes();
  FileReplacement out(file);
  return out.commit(
      std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
}

std::string readProfileString(const std::filesystem::path& file, std::string_view section,
                              std::string_view key, std::string_view defaultValue) {
  const auto profile = ProfileFile::load(file);
  // Missing or unreadable files give the default under the same length limit as read.
  if (!profile) return truncateToUtf16Units(defaultValue, kMaxProfileValueLength);
  return profile->read(section, key, defaultValue);
}

bool writeProfileString(const std::filesystem::path& file, std::string_view section,
                        std::string_view key, std::string_view value) {
  std::error_code error;
  ProfileFile profile;
  // A missing file starts as an empty UTF-8 profile with "\r\n" lines. A file that exists but
  // cannot be loaded, or whose existence cannot be checked, gives false instead of being
  // overwritten.
  if (std::filesystem::exists(file, error)) {
    auto existing = ProfileFile::load(file);
    if (!existing) return false;
    profile = std::move(*existing);
  } else if (error) {
    return false;
  }
  // The file is saved only after set has accepted the change.
  return profile.set(section, key, value) && profile.save(file);
}

int profileInt(std::string_view value) {
  std::size_t i = 0;
  while (i < value.size() && isBlank(value[i])) ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
  long long number = 0;
  bool digits = false;
  // Digits stop at the first other character: "12abc" gives 12, " -7" gives -7, and "+" gives 0.
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    digits = true;
    number = number * 10 + (value[i] - '0');
    // Allowing one past int's maximum lets "-2147483648" parse, while longer digit strings stop
    // here before the long long overflows; "99999999999" returns 0.
    if (number > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return 0;
  }
  if (!digits) return 0;
  if (negative) number = -number;
  // A positive 2147483648 passed the loop's check but does not fit, so it returns 0.
  if (number > std::numeric_limits<int>::max()) return 0;
  return static_cast<int>(number);
}

}  // namespace vexmo::i18n
