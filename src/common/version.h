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

// A tool that takes a fixed number of operands: --help and --version as
// above, or its usage on standard error and status 2 when the count is wrong;
// nothing when the arguments are fine.
inline std::optional<int> checkToolArguments(std::span<char* const> args, std::string_view program,
                                             std::string_view usage, std::size_t operands) {
  if (const auto status = answerHelpOrVersion(args, program, usage)) return status;
  if (args.size() == operands) return std::nullopt;
  std::fwrite(usage.data(), 1, usage.size(), stderr);
  return 2;
}

}  // namespace vexmo
