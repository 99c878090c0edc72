// UTF-8 <-> UTF-16 conversion for the places where the mouse and the backup
// file keep UTF-16 text (profile names, macro names, file strings). Invalid
// sequences become U+FFFD; nothing here ever fails.
#pragma once

#include <string>
#include <string_view>

namespace vexmo::settings {

std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);

// The first `units` code units of `text`, without splitting a surrogate pair.
std::u16string cutUtf16(std::u16string_view text, std::size_t units);

}  // namespace vexmo::settings
