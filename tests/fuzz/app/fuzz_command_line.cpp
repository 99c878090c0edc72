// Command lines of any bytes: the options are read from the whole line, and
// the arguments (split at NUL bytes) give the line and the HID source.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const vexmo::app::StartOptions options = vexmo::app::parseCommandLine(input);
  if (options.commandLine.size() != input.size()) __builtin_trap();
  if (options.langId && options.langId->find(' ') != std::string::npos) __builtin_trap();

  std::vector<std::string> args;
  std::size_t from = 0;
  for (std::size_t at; (at = input.find('\0', from)) != std::string_view::npos; from = at + 1) {
    args.emplace_back(input.substr(from, at - from));
  }
  args.emplace_back(input.substr(from));
  const vexmo::app::LaunchArguments launch = vexmo::app::splitArguments(args, nullptr);
  if (launch.error.empty()) vexmo::app::parseCommandLine(launch.commandLine);
  return 0;
}
