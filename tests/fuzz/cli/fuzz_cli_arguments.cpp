// The command line of vexmoctl: arguments separated by NUL bytes. Parsing
// never fails hard, an accepted command has the operand count its table
// entry allows, and the JSON text of any argument is a clean string literal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexmo::cli;
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  const ParseResult result = parseArguments(args);
  if (const auto* invocation = std::get_if<Invocation>(&result)) {
    const CommandSpec& spec = commandSpec(invocation->command);
    const auto count = static_cast<int>(invocation->operands.size());
    if (count < spec.minOperands || count > spec.maxOperands) std::abort();
    if (invocation->command == CommandId::FirmwareUpgrade && !invocation->image) std::abort();
  } else if (const auto* help = std::get_if<HelpRequest>(&result)) {
    (void)helpText(help->topic);
  }
  for (const std::string& arg : args) {
    const std::string literal = jsonString(arg);
    if (literal.size() < 2 || literal.front() != '"' || literal.back() != '"') std::abort();
    for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
      const auto c = static_cast<unsigned char>(literal[i]);
      if (c < 0x20) std::abort();
      if (c == '"' && literal[i - 1] != '\\') std::abort();
    }
  }
  return 0;
}
