// Walks any bytes as a macro body, renders every instruction and checks that
// rebuilding gives back the bytes that were walked.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "macro/bytecode.h"
#include "macro/macro_text.h"
#include "platform/keynames/key_names.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> body(data, size);
  const auto instructions = vexmo::macro::walkMacroBody(body);
  if (instructions.empty()) std::abort();
  const auto rebuilt = vexmo::macro::rebuildMacroBody(instructions);
  // Without an added mode row the rebuilt bytes are a prefix of the body.
  const bool addedMode = size == 0 || !vexmo::macro::isMacroModeByte(data[0]) || data[0] == 0x07;
  const auto own = addedMode ? std::span(rebuilt).subspan(1) : std::span(rebuilt);
  if (own.size() > size || !std::equal(own.begin(), own.end(), data)) std::abort();
  static const vexmo::i18n::LanguageTables words;
  for (const auto& instruction : instructions) {
    (void)vexmo::macro::renderMacroInstruction(instruction.code(), words,
                                               vexmo::platform::keyNameText);
    (void)vexmo::macro::macroInstructionKind(instruction.opcode());
  }
  return 0;
}
