/*
 * Turns the library file into list rows. parseMacroLibrary decodes the bytes as UTF-16LE,
 * normalises line breaks and splits lines. It keeps "cat" lines, and "str" lines directly followed
 * by a "file" line, in file order. loadMacroLibrary reads the file with a size cap, resolves each
 * macro's path and reads its slot size. Each macro row gets the index of its path in `paths`.
 */
#include "macro/macro_library.h"

#include <algorithm>

#include "common/file_bytes.h"
#include "i18n/utf.h"
#include "macro/macro_file.h"

namespace vexmo::macro {
namespace {

std::u16string lowerAscii(std::u16string_view text) {
  std::u16string lower(text);
  for (auto& c : lower) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return lower;
}

// At least one line always comes back: "a\nb" gives "a" and "b", and "a\n" gives "a" and an empty
// last line.
std::vector<std::u16string_view> splitLines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  while (true) {
    const auto lineBreak = text.find(u'\n');
    lines.push_back(text.substr(0, lineBreak));
    if (lineBreak == std::u16string_view::npos) break;
    text.remove_prefix(lineBreak + 1);
  }
  return lines;
}

// The key of a line whose first "=" is at least at `minPosition`, lower-cased.
std::optional<std::u16string> keyOf(std::u16string_view line, std::size_t minPosition) {
  // Lines without "=" and keys shorter than minPosition are rejected before any lower-casing.
  const auto equals = line.find(u'=');
  if (equals == std::u16string_view::npos || equals < minPosition) return std::nullopt;
  return lowerAscii(line.substr(0, equals));
}

// Expects a line holding "="; it is only called on lines that keyOf accepted.
std::u16string_view valueOf(std::u16string_view line) {
  return line.substr(line.find(u'=') + 1);
}

}  // namespace

std::vector<LibraryLine> parseMacroLibrary(std::span<const std::uint8_t> bytes) {
  // The text runs up to the first zero character; an odd last byte pairs
  // with a zero byte.
  std::u16string text;
  text.reserve(bytes.size() / 2 + 1);
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    const auto c = static_cast<char16_t>(bytes[i] | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0));
    if (c == 0) break;
    text += c;
  }
  // Turning every CR into LF and then dropping repeated LFs makes CR LF a single break and removes
  // empty lines.
  std::replace(text.begin(), text.end(), u'\r', u'\n');
  std::u16string collapsed;
  collapsed.reserve(text.size());
  for (const char16_t c : text) {
    if (c == u'\n' && !collapsed.empty() && collapsed.back() == u'\n') continue;
    collapsed += c;
  }

  std::vector<LibraryLine> entries;
  const auto lines = splitLines(collapsed);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto key = keyOf(lines[i], 3);
    if (!key) continue;
    if (*key == u"cat") {
      entries.push_back({LibraryLine::Kind::Category, i18n::utf16ToUtf8(valueOf(lines[i])), {}});
    } else if (*key == u"str" && i + 1 < lines.size()) {
      const auto nextKey = keyOf(lines[i + 1], 4);
      if (!nextKey || *nextKey != u"file") continue;
      auto file = valueOf(lines[i + 1]);
      while (!file.empty() && (file.front() == u' ' || file.front() == u'\t'))
        file.remove_prefix(1);
      entries.push_back({LibraryLine::Kind::Macro, i18n::utf16ToUtf8(valueOf(lines[i])),
                         i18n::utf16ToUtf8(file)});
      // Steps over the "file" line just used.
      ++i;
    }
  }
  return entries;
}

std::filesystem::path libraryMacroPath(const std::filesystem::path& programFolder,
                                       std::string_view file) {
  std::string relative(file);
  // The path's += appends text without a separator, hence the explicit "/": "sub\a.mf" becomes
  // programFolder + "/sub/a.mf".
  std::replace(relative.begin(), relative.end(), '\\', '/');
  auto path = programFolder;
  path += "/";
  path += relative;
  return path;
}

std::optional<MacroLibrary> loadMacroLibrary(const std::filesystem::path& programFolder) {
  const auto bytes = readFileBytes(programFolder / kMacroLibraryFileName, kLargestMacroLibraryFile);
  if (!bytes) return std::nullopt;
  MacroLibrary library;
  for (const auto& entry : parseMacroLibrary(*bytes)) {
    if (entry.kind == LibraryLine::Kind::Category) {
      library.rows.push_back({std::string(kGroupRowPrefix) + entry.text, -1, 0, 0});
      continue;
    }
    auto path = libraryMacroPath(programFolder, entry.file);
    // The id is taken before the path is appended, so it equals the path's index. An unreadable
    // macro file still gets a row, with value 0.
    library.rows.push_back(
        {entry.text, static_cast<int>(library.paths.size()), macroFileSlotSize(path), 1});
    library.paths.push_back(std::move(path));
  }
  return library;
}

}  // namespace vexmo::macro
