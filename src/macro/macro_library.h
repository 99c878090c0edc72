// The macro library: "macro library.ini" in the program folder lists
// categories of ready-made macros, each macro a name and a macro file.
//
// The file is UTF-16LE without byte-order-mark handling (a mark belongs to
// the first line). Lines end at CR, LF or CR LF; empty lines are ignored.
// A line is "key=value" with the key before the first "=" compared
// lower-cased: "cat=" starts a category, "str=" names a macro and counts only
// when the next line is a "file=" line, whose value (leading white space
// removed) is the macro file relative to the program folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexmo::macro {

inline constexpr std::string_view kMacroLibraryFileName = "macro library.ini";
// A list of names and files; anything larger is not one.
inline constexpr std::size_t kLargestMacroLibraryFile = 1024 * 1024;
inline constexpr std::string_view kGroupRowPrefix = "_@";
inline constexpr std::uint32_t kLibraryRowColour = 0xFF000000;

// One row of the library list. A category row has the text "_@" + title,
// id -1, value 0, align 0; a macro row has the "str" text, the index of its
// file in `paths` as id, the file's slot size (0 when unreadable) as value,
// align 1. Both are black and start collapsed.
struct LibraryRow {
  std::string text;
  int id = -1;
  int value = 0;
  int align = 0;
  std::uint32_t colour = kLibraryRowColour;

  bool isCategory() const { return align == 0; }
  friend bool operator==(const LibraryRow&, const LibraryRow&) = default;
};

struct MacroLibrary {
  std::vector<LibraryRow> rows;
  std::vector<std::filesystem::path> paths;  // full paths, in the order of the file
};

// One entry of a library file before its macro file is looked at.
struct LibraryLine {
  enum class Kind { Category, Macro };
  Kind kind = Kind::Category;
  std::string text;  // category title or macro name (UTF-8)
  std::string file;  // macro file, leading white space removed (macros only)
  friend bool operator==(const LibraryLine&, const LibraryLine&) = default;
};

// The entries of a library file's bytes, in order.
std::vector<LibraryLine> parseMacroLibrary(std::span<const std::uint8_t> bytes);

// The full path of a library file entry: the program folder followed by the
// entry (backslashes taken as folder separators).
std::filesystem::path libraryMacroPath(const std::filesystem::path& programFolder,
                                       std::string_view file);

// Reads "macro library.ini" of the program folder and builds the list rows
// (each macro file's size is read). Nothing when the file cannot be opened:
// the list then stays as it was.
std::optional<MacroLibrary> loadMacroLibrary(const std::filesystem::path& programFolder);

}  // namespace vexmo::macro
