// The forms a HID source name may take (hid_source.h builds the backends):
// "system", "emulator", "emulator:FILE", "remote:PATH". Header-only, so the
// command lines can check a name without linking the backends.
#pragma once

#include <string_view>

namespace vexmo::hid {

inline bool isHidSourceForm(std::string_view source) {
  return source == "system" || source == "emulator" || source.starts_with("emulator:") ||
         source.starts_with("remote:");
}

}  // namespace vexmo::hid
