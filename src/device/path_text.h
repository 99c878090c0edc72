// Interface paths compare without regard to case, as the system's paths do.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>

namespace vexmo::device {

inline std::string lowerCase(std::string text) {
  std::ranges::transform(text, text.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

inline bool equalsIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && lowerCase(a) == lowerCase(b);
}

}  // namespace vexmo::device
