// The byte code the mouse plays: instruction lengths, decoding, walking a
// body into instructions and rebuilding a body from them. Every reader of
// macro bytes (mouse memory, macro files, the library) goes through here.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vexmo::macro {

// Opcodes the program itself creates or inspects.
inline constexpr std::uint8_t kOpEnd = 0x00;
inline constexpr std::uint8_t kOpStop = 0x01;
inline constexpr std::uint8_t kOpModeOnce = 0x04;
inline constexpr std::uint8_t kOpModeLoop = 0x05;
inline constexpr std::uint8_t kOpModeFirekey = 0x06;
inline constexpr std::uint8_t kOpJump = 0x08;
inline constexpr std::uint8_t kOpCountDownJump = 0x10;
inline constexpr std::uint8_t kOpSetCounter = 0x18;
inline constexpr std::uint8_t kOpButtonsPress = 0x20;
inline constexpr std::uint8_t kOpButtonsRelease = 0x40;
inline constexpr std::uint8_t kOpWheel = 0x60;
inline constexpr std::uint8_t kOpMovement = 0x80;
inline constexpr std::uint8_t kOpKeyPress = 0x83;
inline constexpr std::uint8_t kOpKeyRelease = 0x84;
inline constexpr std::uint8_t kOpConsumerKey = 0x85;
inline constexpr std::uint8_t kOpShortWait = 0x88;
inline constexpr std::uint8_t kOpLongWait = 0x89;

// Length in bytes of the instruction that starts with `opcode`; 0 when the
// byte is not an opcode.
int macroInstructionLength(std::uint8_t opcode);

// One decoded instruction: its length and a copy of its first five bytes
// (the opcode and up to four operand bytes). Bytes past the instruction's
// length are whatever followed it; bytes past the end of the input are 0.
struct DecodedMacroInstruction {
  int length = 0;
  std::array<std::uint8_t, 5> bytes{};
};

// Decodes the instruction at the front of `bytes`. Length 0 for a byte that
// is not an opcode and for empty input.
DecodedMacroInstruction decodeMacroInstruction(std::span<const std::uint8_t> bytes);

// 0x00 and 0x01 end a body for every reader.
constexpr bool isMacroEnd(std::uint8_t opcode) {
  return opcode == kOpEnd || opcode == kOpStop;
}

// The loaders' mode test: 0x04 to 0x07 (0x07 passes but is not an opcode).
constexpr bool isMacroModeByte(std::uint8_t byte) {
  return (byte & 0xFC) == 0x04;
}

// One instruction as the editor and the lists keep it.
struct MacroInstruction {
  int offset = 0;
  int length = 0;
  std::array<std::uint8_t, 5> bytes{};

  std::uint8_t opcode() const { return bytes[0]; }
  // Bytes 0-3 as one little-endian value: the opcode in bits 0-7, a one-byte
  // operand in bits 8-15, a 16-bit operand in bits 8-23.
  std::uint32_t code() const;
  // Byte 4 (the last byte of a movement instruction).
  std::uint8_t extra() const { return bytes[4]; }

  friend bool operator==(const MacroInstruction&, const MacroInstruction&) = default;
};

// An instruction of up to five bytes at offset 0 (offsets are renumbered
// when it joins a list).
MacroInstruction makeMacroInstruction(std::span<const std::uint8_t> bytes);

// The wait instruction for `ms` milliseconds: 0x88 v up to 255, else
// 0x89 lo hi.
MacroInstruction encodeMacroWait(std::uint16_t ms);

// Walks a body into instructions. When byte 0 is not a mode byte a mode
// instruction 0x04 goes first. The walk stops at an end byte, at a byte that
// is not an opcode, at an instruction that would run past the body, or at the
// body's end; every instruction before the stop stays. Offsets are numbered
// from the lengths; jump operands are left as they are.
std::vector<MacroInstruction> walkMacroBody(std::span<const std::uint8_t> body);

// Offsets from the lengths: the first instruction at 0, each next one right
// after the one before.
void renumberMacroOffsets(std::vector<MacroInstruction>& instructions);

// The body bytes of a list of instructions (without end byte).
std::vector<std::uint8_t> rebuildMacroBody(std::span<const MacroInstruction> instructions);

// Size of a list's macro in the mouse's memory: the last instruction's
// offset plus its length, plus the end byte.
int macroSlotSize(std::span<const MacroInstruction> instructions);

}  // namespace vexmo::macro
