// What every program prints for --version: its name, the project's version
// and the git revision it was built from; and the --help and --version of the
// small tools.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vexmo_build_version.h"

namespace vexmo {

inline std::string versionText(std::string_view program) {
  return std::string(program) + " " VEXMO_VERSION " (git " VEXMO_REVISION ")\n";
}

// When an argument is --help (or -h) or --version: prints the usage text or
// the version on standard output and gives the exit status 0.
inline std::optional<int> answerHelpOrVersion(std::span<char* const> args, std::string_view program,
                                              std::string_view usage) {
  for (const std::string_view arg : args) {
    if (arg == "--help" || arg == "-h") {
      std::fwrite(usage.data(), 1, usage.size(), stdout);
      return 0;
    }
    if (arg == "--version") {
      std::fputs(versionText(program).c_str(), stdout);
      return 0;
    }
  }
  return std::nullopt;
}

}  // namespace vexmo
