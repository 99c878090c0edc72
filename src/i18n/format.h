// The one formatter for the printf-style texts of the language tables
// ("Remaining: %d B , Total: %d B", "id: %04X", " %02d", "%-3.1f%%").
//
// Directives: %[flags][width][.precision][length]conversion with the flags
// '-', '0', '+', ' ', '#', width and precision as numbers or '*', the length
// modifiers h, hh, l, ll, L, j, z, t, I32, I64 (accepted, no effect) and the
// conversions d i u x X o f F c s and %%. Arguments are type-checked at run
// time, so a translated text with the wrong directives cannot misbehave:
//  - a number given to %s is written in decimal, text given to a number
//    conversion is written as %s would write it;
//  - a floating value given to an integer conversion is truncated toward
//    zero (clamped to the 64-bit range), an integer given to %f is widened;
//  - a directive without an argument left, and an unknown directive, are
//    copied to the output unchanged; extra arguments are ignored;
//  - width and precision are capped at 512.
// %s and %c count width and precision in characters, not bytes. Negative
// values given to %u, %x, %X and %o are shown as 32-bit two's complement when
// they fit in 32 bits, as 64-bit otherwise.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace vexmo::i18n {

// One argument. Text is borrowed: an argument lives only for the call.
class FormatArg {
 public:
  template <typename T>
  requires(std::is_integral_v<T>&& std::is_signed_v<T> && !std::is_same_v<T, bool>)
      FormatArg(T value)
      : value_(static_cast<std::int64_t>(value)) {}
  template <typename T>
  requires(std::is_integral_v<T>&& std::is_unsigned_v<T> && !std::is_same_v<T, bool>)
      FormatArg(T value)
      : value_(static_cast<std::uint64_t>(value)) {}
  FormatArg(bool value) : value_(static_cast<std::int64_t>(value ? 1 : 0)) {}
  FormatArg(double value) : value_(value) {}
  FormatArg(float value) : value_(static_cast<double>(value)) {}
  FormatArg(std::string_view text) : value_(text) {}
  FormatArg(const std::string& text) : value_(std::string_view(text)) {}
  FormatArg(const char* text) : value_(std::string_view(text ? text : "")) {}

  using Value = std::variant<std::int64_t, std::uint64_t, double, std::string_view>;
  const Value& value() const { return value_; }

 private:
  Value value_;
};

std::string formatArgs(std::string_view format, std::initializer_list<FormatArg> args);

template <typename... Args>
std::string formatText(std::string_view format, const Args&... args) {
  return formatArgs(format, {FormatArg(args)...});
}

}  // namespace vexmo::i18n
