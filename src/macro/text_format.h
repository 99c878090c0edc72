// Applies "%d", "%s" and "%%" (with "-", "0" and a width, as in "%02d") of a
// language string to arguments. Safe for any format text: a conversion
// without an argument prints nothing, an argument of the other kind is
// printed as it is.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace vexmo::macro {

using TextArg = std::variant<long long, std::string>;

std::string formatText(std::string_view format, std::initializer_list<TextArg> args);

}  // namespace vexmo::macro
