/*
 * Implements formatArgs, a printf-style formatter. It reads each directive into a Directive, takes
 * the directive's argument from the list, and picks an emit helper from the argument's runtime
 * type and the conversion letter. All helpers finish in emit, which applies the width and the
 * left, zero or space padding. Integer conversions go through Integer, a sign-and-magnitude form,
 * so signed, unsigned and floating arguments share one path. Arguments are consumed strictly left
 * to right, and a '*' width or precision takes its argument before the value does.
 */
#include "i18n/format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "i18n/utf.h"

namespace vexmo::i18n {

namespace {

// Caps width and precision both while digits are read and when '*' supplies them, so a huge
// request cannot make the output grow without bound.
constexpr int kMaxWidth = 512;

// The parsed form of one directive. precision stays empty when no '.' was given, which is not the
// same as precision 0 for integers and strings; conversion 0 means no conversion letter was read.
struct Directive {
  bool left = false;
  bool zero = false;
  bool plus = false;
  bool space = false;
  bool alternate = false;
  int width = 0;
  std::optional<int> precision;
  char conversion = 0;
};

// An integer as sign and magnitude, so the full signed and unsigned 64-bit
// ranges both fit.
struct Integer {
  bool negative = false;
  std::uint64_t magnitude = 0;
};

Integer toInteger(const FormatArg::Value& value) {
  if (const auto* i = std::get_if<std::int64_t>(&value)) {
    // Negating INT64_MIN directly would overflow, so one is added first and put back after the
    // cast: INT64_MIN becomes INT64_MAX, then 2^63.
    if (*i < 0) return {true, static_cast<std::uint64_t>(-(*i + 1)) + 1};
    return {false, static_cast<std::uint64_t>(*i)};
  }
  if (const auto* u = std::get_if<std::uint64_t>(&value)) return {false, *u};
  // Doubles are truncated toward zero. NaN maps to zero, values at or below -2^63 clamp to a
  // magnitude of 2^63, and values at or above 2^64 clamp to the largest uint64.
  const double d = std::trunc(std::get<double>(value));
  if (std::isnan(d)) return {};
  if (d <= -9223372036854775808.0) return {true, std::uint64_t{1} << 63};
  if (d >= 18446744073709551616.0) return {false, std::numeric_limits<std::uint64_t>::max()};
  if (d < 0) return {true, static_cast<std::uint64_t>(-d)};
  return {false, static_cast<std::uint64_t>(d)};
}

// The bit pattern an unsigned conversion shows for a negative value: 32-bit
// two's complement when it fits, 64-bit otherwise.
std::uint64_t asUnsigned(Integer value) {
  if (!value.negative) return value.magnitude;
  // Example: -1 has magnitude 1 and gives 0xFFFFFFFF, and -0x80000000 gives 0x80000000.
  // -0x80000001 falls through to 64 bits and gives 0xFFFFFFFF7FFFFFFF.
  if (value.magnitude <= 0x80000000u) {
    return static_cast<std::uint32_t>(0u - static_cast<std::uint32_t>(value.magnitude));
  }
  return 0u - value.magnitude;
}

double toDouble(const FormatArg::Value& value) {
  if (const auto* i = std::get_if<std::int64_t>(&value)) return static_cast<double>(*i);
  if (const auto* u = std::get_if<std::uint64_t>(&value)) return static_cast<double>(*u);
  return std::get<double>(value);
}

// Integers print in decimal. Doubles use to_chars' shortest form that reads back to the same
// value, so 0.1 prints as "0.1" rather than with six decimals.
std::string numberAsText(const FormatArg::Value& value) {
  if (const auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
  if (const auto* u = std::get_if<std::uint64_t>(&value)) return std::to_string(*u);
  std::array<char, 64> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::get<double>(value));
  return {buffer.data(), result.ptr};
}

void toUpper(std::string& text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

void pad(std::string& out, std::size_t count, char fill) {
  out.append(count, fill);
}

// Writes prefix and body padded to the width: spaces on the left or right,
// or zeros between prefix and body.
void emit(std::string& out, const Directive& d, std::string_view prefix, std::string_view body,
          std::size_t length, bool zeroPad) {
  // length is the visible size, which for text is counted in characters, not bytes, so the fill
  // can differ from a byte count. Content longer than the width is never cut.
  const auto width = static_cast<std::size_t>(d.width);
  const std::size_t fill = width > length ? width - length : 0;
  if (d.left) {
    out += prefix;
    out += body;
    pad(out, fill, ' ');
  } else if (zeroPad) {
    out += prefix;
    pad(out, fill, '0');
    out += body;
  } else {
    pad(out, fill, ' ');
    out += prefix;
    out += body;
  }
}

void emitText(std::string& out, const Directive& d, std::string_view text) {
  std::string kept;
  std::size_t characters = 0;
  // Precision counts decoded characters, so a multi-byte character is never split; decodeUtf8
  // advances pos. Without a precision the whole text is kept and its characters are counted for
  // the width.
  for (std::size_t pos = 0; pos < text.size();) {
    if (d.precision && characters >= static_cast<std::size_t>(*d.precision)) break;
    appendUtf8(kept, decodeUtf8(text, pos));
    ++characters;
  }
  emit(out, d, {}, kept, characters, false);
}

void emitInteger(std::string& out, const Directive& d, const FormatArg::Value& value) {
  const Integer number = toInteger(value);
  // Signed conversions print the magnitude with a separate sign, while u, x, X and o print the
  // two's-complement pattern of a negative value.
  const bool isSigned = d.conversion == 'd' || d.conversion == 'i';
  std::uint64_t magnitude = isSigned ? number.magnitude : asUnsigned(number);
  const int base = d.conversion == 'x' || d.conversion == 'X' ? 16 : d.conversion == 'o' ? 8 : 10;

  std::array<char, 32> buffer{};
  auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude, base).ptr;
  std::string digits(buffer.data(), end);
  if (d.conversion == 'X') toUpper(digits);
  if (d.precision) {
    // As in printf, precision 0 with value 0 prints no digits. Shorter digit strings are
    // left-padded with zeros up to the precision: %.4d of 7 gives "0007".
    if (*d.precision == 0 && magnitude == 0) digits.clear();
    if (digits.size() < static_cast<std::size_t>(*d.precision)) {
      digits.insert(0, static_cast<std::size_t>(*d.precision) - digits.size(), '0');
    }
  }
  std::string prefix;
  if (isSigned) {
    if (number.negative) {
      prefix = "-";
    } else if (d.plus) {
      prefix = "+";
    } else if (d.space) {
      prefix = " ";
    }
  } else if (d.alternate && magnitude != 0) {
    if (base == 16) prefix = d.conversion == 'X' ? "0X" : "0x";
    if (base == 8 && digits.front() != '0') digits.insert(0, 1, '0');
  }
  // Zero padding is dropped when a precision is given, so %05.2d of 3 gives "   03".
  emit(out, d, prefix, digits, prefix.size() + digits.size(), d.zero && !d.precision);
}

void emitFloat(std::string& out, const Directive& d, double value) {
  const int precision = d.precision.value_or(6);
  // Fixed notation of the largest doubles needs over 300 digits, plus a precision of up to 512;
  // the buffer leaves room for both.
  std::array<char, 1200> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::abs(value),
                                    std::chars_format::fixed, precision);
  std::string body(buffer.data(), result.ptr);
  const bool finite = std::isfinite(value);
  if (d.conversion == 'F') toUpper(body);
  // '#' with precision 0 keeps the decimal point, so %#.0f of 3 gives "3."; the point is not added
  // to inf or nan.
  if (d.alternate && precision == 0 && finite) body += '.';
  std::string prefix;
  // signbit makes -0.0 print with a minus; NaN never gets one, even when its sign bit is set.
  if (std::signbit(value) && !std::isnan(value)) {
    prefix = "-";
  } else if (d.plus) {
    prefix = "+";
  } else if (d.space) {
    prefix = " ";
  }
  // Zero padding applies only to finite values, so infinities and NaN are padded with spaces.
  emit(out, d, prefix, body, prefix.size() + body.size(), d.zero && finite);
}

void emitCharacter(std::string& out, const Directive& d, const FormatArg::Value& value) {
  const Integer number = toInteger(value);
  std::string character;
  // Negative values and values above the last Unicode code point become the replacement character;
  // the width counts the result as one character.
  appendUtf8(character, number.negative || number.magnitude > 0x10FFFF
                            ? kReplacementCharacter
                            : static_cast<char32_t>(number.magnitude));
  emit(out, d, {}, character, 1, false);
}

int readNumber(std::string_view format, std::size_t& i) {
  int number = 0;
  while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
    // Clamping at each step keeps the int from overflowing on long digit runs, so "99999999999"
    // reads as 512.
    number = std::min(number * 10 + (format[i] - '0'), kMaxWidth);
    ++i;
  }
  return number;
}

void skipLength(std::string_view format, std::size_t& i) {
  // The longer modifiers are tried first, so "hh" and "ll" are not read as "h" or "l" followed by
  // a stray letter.
  for (std::string_view modifier : {"I64", "I32", "hh", "ll", "h", "l", "L", "j", "z", "t"}) {
    if (format.substr(i).starts_with(modifier)) {
      i += modifier.size();
      return;
    }
  }
}

}  // namespace

std::string formatArgs(std::string_view format, std::initializer_list<FormatArg> args) {
  std::string out;
  out.reserve(format.size() + 16);
  std::size_t nextArg = 0;
  const auto takeArg = [&]() -> const FormatArg* {
    // Returns null once every argument is used; nextArg advances only when an argument is actually
    // taken.
    return nextArg < args.size() ? args.begin() + nextArg++ : nullptr;
  };
  // Width or precision given as '*': the next argument, read as an integer.
  const auto takeStar = [&]() -> std::optional<std::int64_t> {
    const FormatArg* arg = takeArg();
    if (!arg) return std::nullopt;
    const Integer number = toInteger(arg->value());
    const auto magnitude =
        static_cast<std::int64_t>(std::min<std::uint64_t>(number.magnitude, kMaxWidth));
    return number.negative ? -magnitude : magnitude;
  };

  std::size_t i = 0;
  while (i < format.size()) {
    if (format[i] != '%') {
      out += format[i++];
      continue;
    }
    const std::size_t start = i++;
    // Saved so that an unknown directive can give back any arguments its '*' fields took.
    const std::size_t argsBefore = nextArg;
    if (i < format.size() && format[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    Directive d;
    bool valid = true;
    for (; i < format.size(); ++i) {
      const char c = format[i];
      if (c == '-') {
        d.left = true;
      } else if (c == '0') {
        d.zero = true;
      } else if (c == '+') {
        d.plus = true;
      } else if (c == ' ') {
        d.space = true;
      } else if (c == '#') {
        d.alternate = true;
      } else {
        break;
      }
    }
    if (i < format.size() && format[i] == '*') {
      ++i;
      if (const auto star = takeStar()) {
        // A negative '*' width means left alignment with its absolute value, as in printf.
        if (*star < 0) d.left = true;
        d.width = static_cast<int>(std::min<std::int64_t>(std::abs(*star), kMaxWidth));
      } else {
        valid = false;
      }
    } else {
      d.width = readNumber(format, i);
    }
    if (i < format.size() && format[i] == '.') {
      ++i;
      if (i < format.size() && format[i] == '*') {
        ++i;
        if (const auto star = takeStar()) {
          // A negative '*' precision is ignored, and the directive behaves as if no precision had
          // been given.
          if (*star >= 0) d.precision = static_cast<int>(*star);
        } else {
          valid = false;
        }
      } else {
        d.precision = readNumber(format, i);
      }
    }
    skipLength(format, i);
    constexpr std::string_view kConversions = "diuxXofFcs";
    const FormatArg* arg = nullptr;
    // A missing '*' argument invalidates the directive, so its conversion letter is not read and
    // no value argument is taken.
    if (valid && i < format.size() && kConversions.find(format[i]) != kConversions.npos) {
      d.conversion = format[i++];
      arg = takeArg();
    }
    if (!arg) {
      // Unknown directive or no argument left: shown as written.
      if (d.conversion == 0 && i < format.size() && format[i] != '%') ++i;
      // When a valid conversion just ran out of arguments, nextArg is already at the end and stays
      // there.
      nextArg = d.conversion == 0 ? argsBefore : nextArg;
      out.append(format.substr(start, i - start));
      continue;
    }
    const FormatArg::Value& value = arg->value();
    // A text argument prints as text whatever the conversion, so a translation that uses %d for a
    // name still shows the name.
    if (const auto* text = std::get_if<std::string_view>(&value)) {
      emitText(out, d, *text);
    } else if (d.conversion == 's') {
      emitText(out, d, numberAsText(value));
    } else if (d.conversion == 'f' || d.conversion == 'F') {
      emitFloat(out, d, toDouble(value));
    } else if (d.conversion == 'c') {
      emitCharacter(out, d, value);
    } else {
      emitInteger(out, d, value);
    }
  }
  return out;
}

}  // namespace vexmo::i18n
