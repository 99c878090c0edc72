/*
 * Encodes and decodes the mouse's macro byte code. macroInstructionLength is the one length table
 * that decoding and walking rely on. walkMacroBody turns a body into MacroInstruction rows,
 * renumberMacroOffsets keeps their offsets in step with the lengths, and rebuildMacroBody and
 * macroSlotSize turn rows back into bytes and a memory size. An instruction has at most five
 * bytes, held in a fixed array.
 */
#include "macro/bytecode.h"

#include <algorithm>

namespace vexmo::macro {

int macroInstructionLength(std::uint8_t opcode) {
  // Exact opcodes are matched first, so 0x80 to 0x89 get their listed lengths, and only bytes left
  // unmatched reach the range tests below.
  switch (opcode) {
    case kOpEnd:
    case kOpStop:
    case kOpModeOnce:
    case kOpModeLoop:
    case kOpModeFirekey:
      return 1;
    case kOpJump:
    case kOpCountDownJump:
    case kOpSetCounter:
      return 3;
    case kOpMovement:
      return 5;
    case 0x81:
    case 0x82:
    case kOpKeyPress:
    case kOpKeyRelease:
    case kOpShortWait:
      return 2;
    case kOpConsumerKey:
    case kOpLongWait:
      return 3;
    default:
      break;
  }
  if (opcode >= 0x20 && opcode <= 0x7F) return 1;  // buttons and wheel
  if (opcode >= 0xC0 && opcode <= 0xCF) return 1;  // system commands
  // Any other byte, for example 0x02, 0x07 or 0x90, is not an opcode.
  return 0;
}

DecodedMacroInstruction decodeMacroInstruction(std::span<const std::uint8_t> bytes) {
  DecodedMacroInstruction decoded;
  if (bytes.empty()) return decoded;
  const auto count = std::min<std::size_t>(bytes.size(), decoded.bytes.size());
  std::copy_n(bytes.begin(), count, decoded.bytes.begin());
  decoded.length = macroInstructionLength(bytes[0]);
  return decoded;
}

std::uint32_t MacroInstruction::code() const {
  // Example: the bytes 0x89 0xE8 0x03 give 0x0003E889, whose bits 8-23 hold 1000.
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

MacroInstruction makeMacroInstruction(std::span<const std::uint8_t> bytes) {
  const auto decoded = decodeMacroInstruction(bytes);
  return MacroInstruction{0, decoded.length, decoded.bytes};
}

MacroInstruction encodeMacroWait(std::uint16_t ms) {
  // Example: 300 ms is above 255, so it becomes 0x89 0x2C 0x01, since 300 is 0x012C and the low
  // byte goes first.
  if (ms <= 0xFF) {
    return MacroInstruction{0, 2, {kOpShortWait, static_cast<std::uint8_t>(ms), 0, 0, 0}};
  }
  return MacroInstruction{0,
                          3,
                          {kOpLongWait, static_cast<std::uint8_t>(ms & 0xFF),
                           static_cast<std::uint8_t>(ms >> 8), 0, 0}};
}

std::vector<MacroInstruction> walkMacroBody(std::span<const std::uint8_t> body) {
  std::vector<MacroInstruction> result;
  // The inserted mode row has length 1 but takes no body bytes. Offsets after it are therefore one
  // higher than the matching positions in body.
  if (body.empty() || !isMacroModeByte(body[0])) {
    result.push_back(MacroInstruction{0, 1, {kOpModeOnce, 0, 0, 0, 0}});
  }
  std::size_t offset = 0;
  while (offset < body.size()) {
    const auto decoded = decodeMacroInstruction(body.subspan(offset));
    // Stopping on length 0 also ends the loop where offset could not advance.
    if (decoded.length == 0 || isMacroEnd(decoded.bytes[0])) break;
    // A cut-off last instruction is dropped, not padded. For example, 0x89 with only one byte left
    // after it is not kept.
    if (offset + static_cast<std::size_t>(decoded.length) > body.size()) break;
    result.push_back(MacroInstruction{0, decoded.length, decoded.bytes});
    offset += static_cast<std::size_t>(decoded.length);
  }
  // Byte 0 was 0x07: it passes the mode test but is not an opcode. The list
  // still needs its mode row.
  if (result.empty()) result.push_back(MacroInstruction{0, 1, {kOpModeOnce, 0, 0, 0, 0}});
  renumberMacroOffsets(result);
  return result;
}

void renumberMacroOffsets(std::vector<MacroInstruction>& instructions) {
  int offset = 0;
  for (auto& instruction : instructions) {
    instruction.offset = offset;
    offset += instruction.length;
  }
}

std::vector<std::uint8_t> rebuildMacroBody(std::span<const MacroInstruction> instructions) {
  std::vector<std::uint8_t> body;
  for (const auto& instruction : instructions) {
    // Clamping the length to 0-5 keeps a negative or oversized length from reading past the
    // five-byte array.
    const auto count = std::clamp<std::size_t>(
        static_cast<std::size_t>(std::max(instruction.length, 0)), 0, instruction.bytes.size());
    body.insert(body.end(), instruction.bytes.begin(),
                instruction.bytes.begin() + static_cast<std::ptrdiff_t>(count));
  }
  return body;
}

int macroSlotSize(std::span<const MacroInstruction> instructions) {
  // An empty list still takes one byte for the end marker.
  if (instructions.empty()) return 1;
  // This relies on the stored offsets, so it holds only after renumbering. For example, rows of
  // length 1 and 2 at offsets 0 and 1 give 1 + 2 + 1 = 4.
  return instructions.back().offset + instructions.back().length + 1;
}

}  // namespace vexmo::macro
