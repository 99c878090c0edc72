/*
 * Expands printf-style conversions in one pass: plain characters are copied, and each "%" is read
 * as optional "-"/"0" flags, a decimal width and a letter. Each "%d" or "%s" takes the next
 * argument in order, whatever its kind.
 */
#include "macro/text_format.h"

#include <vector>

namespace vexmo::macro {

std::string formatText(std::string_view format, std::initializer_list<TextArg> args) {
  const std::vector<TextArg> values(args);
  std::size_t next = 0;
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    std::size_t j = i + 1;
    bool left = false;
    bool zero = false;
    for (; j < format.size() && (format[j] == '-' || format[j] == '0'); ++j) {
      (format[j] == '-' ? left : zero) = true;
    }
    std::size_t width = 0;
    // The width stops growing once it reaches 1000: in "%12345d" the width becomes 1234, and since
    // "5" is no conversion letter, "%1234" is copied as text.
    for (; j < format.size() && format[j] >= '0' && format[j] <= '9' && width < 1000; ++j) {
      width = width * 10 + static_cast<std::size_t>(format[j] - '0');
    }
    if (j >= format.size() || (format[j] != 'd' && format[j] != 's' && format[j] != '%')) {
      out.append(format.substr(i, j - i));  // not a conversion: keep the text
      i = j - 1;
      continue;
    }
    i = j;
    if (format[j] == '%') {
      out += '%';
      continue;
    }
    std::string field;
    bool number = false;
    // With no argument left, the field stays empty but is still padded with spaces.
    if (next < values.size()) {
      const auto& value = values[next++];
      if (const auto* n = std::get_if<long long>(&value)) {
        field = std::to_string(*n);
        number = true;
      } else {
        field = std::get<std::string>(value);
      }
    }
    if (field.size() < width) {
      const auto pad = width - field.size();
      if (left) {
        field.append(pad, ' ');
      } else if (zero && number) {
        // Zeros go after a minus sign, so -5 with "%04d" gives "-005".
        field.insert(field[0] == '-' ? 1 : 0, pad, '0');
      } else {
        field.insert(0, pad, ' ');
      }
    }
    out += field;
  }
  return out;
}

}  // namespace vexmo::macro
