// What every program prints for --version: its name, the project's version
// and the git revision it was built from.
#pragma once

#include <string>
#include <string_view>

#include "vexmo_build_version.h"

namespace vexmo {

inline std::string versionText(std::string_view program) {
  return std::string(program) + " " VEXMO_VERSION " (git " VEXMO_REVISION ")\n";
}

}  // namespace vexmo
