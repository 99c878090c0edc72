// The command line of vexmoctl: arguments separated by NUL bytes. Parsing
// never fails hard, an accepted command has the operands its table entry
// asks for (every number within its range), and any argument written as JSON
// is one clean string literal.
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
    std::size_t required = 0;
    for (const Operand& operand : spec.operands) required += operand.optional ? 0 : 1;
    const std::size_t count = invocation->operands.size();
    if (count > spec.operands.size()) std::abort();
    if (count < required) std::abort();
    for (std::size_t i = 0; i < count; ++i) {
      const Operand& operand = spec.operands[i];
      if (operand.kind != Operand::Kind::Number) continue;
      const auto value = parseNumber(invocation->operands[i]);
      if (!value || *value < operand.minimum || *value > operand.maximum) std::abort();
    }
    if (invocation->command == CommandId::FirmwareUpgrade && !invocation->image) std::abort();
  } else if (const auto* error = std::get_if<UsageError>(&result)) {
    if (error->message.empty()) std::abort();
  }
  for (const std::string& arg : args) {
    const std::string literal = dumpJson(Json(arg));
    if (literal.size() < 3 || literal.front() != '"' || literal[literal.size() - 2] != '"') {
      std::abort();
    }
    for (std::size_t i = 1; i + 2 < literal.size(); ++i) {
      if (static_cast<unsigned char>(literal[i]) < 0x20) std::abort();
    }
    if (!Json::accept(literal)) std::abort();
  }
  return 0;
}
