// Reading a number the user typed into the in-place edit box. Standard library only, so
// the fuzz build can exercise it without the GUI.
#pragma once

#include <algorithm>
#include <string_view>

namespace vexmo::skin {

// Largest magnitude ParseTypedInteger returns; longer digit runs saturate here.
inline constexpr long long kTypedIntegerLimit = 1'000'000'000LL;

// Leading blanks, an optional sign, then decimal digits; anything after them is ignored
// and text without digits reads as 0. The value saturates instead of overflowing.
inline long long ParseTypedInteger(std::string_view text) {
  std::size_t i = 0;
  auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  };
  while (i < text.size() && blank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = std::min(value * 10 + (text[i] - '0'), kTypedIntegerLimit);
  }
  return negative ? -value : value;
}

}  // namespace vexmo::skin
