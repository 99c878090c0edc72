/*
 * Checks the macro bytecode helpers: the length of each opcode, decoding one instruction into a
 * fixed five-byte window, wait encoding, the end and mode byte tests, and walking a body into
 * instructions and rebuilding it. walkMacroBody and rebuildMacroBody work as a pair: the walk
 * gives each instruction with its offset in the rebuilt body, and the rebuild joins their bytes
 * again. After a row is replaced, renumberMacroOffsets has to run so that offsets follow the new
 * lengths. macroSlotSize counts the body plus one end byte.
 */
#include "macro/bytecode.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexmo::macro {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The ranges run back to back from 0x00 to 0xFF, so a total of 256 confirms the table reaches
// every byte value; a length of 0 marks a byte that starts no instruction, which the walk cases
// below treat as the end of the body.
TEST(MacroBytecode, LengthOfEveryOpcodeClass) {
  struct Case {
    int first, last, length;
  };
  const Case cases[] = {
      {0x00, 0x01, 1}, {0x02, 0x03, 0}, {0x04, 0x06, 1}, {0x07, 0x07, 0}, {0x08, 0x08, 3},
      {0x09, 0x0F, 0}, {0x10, 0x10, 3}, {0x11, 0x17, 0}, {0x18, 0x18, 3}, {0x19, 0x1F, 0},
      {0x20, 0x7F, 1}, {0x80, 0x80, 5}, {0x81, 0x84, 2}, {0x85, 0x85, 3}, {0x86, 0x87, 0},
      {0x88, 0x88, 2}, {0x89, 0x89, 3}, {0x8A, 0xBF, 0}, {0xC0, 0xCF, 1}, {0xD0, 0xFF, 0},
  };
  int covered = 0;
  for (const auto& c : cases) {
    for (int op = c.first; op <= c.last; ++op, ++covered) {
      EXPECT_EQ(macroInstructionLength(static_cast<std::uint8_t>(op)), c.length) << std::hex << op;
    }
  }
  EXPECT_EQ(covered, 256);
}

// The decoder takes the length from the opcode alone and copies up to five bytes whatever that
// length is, filling with zero past the input: 0x85 reports 3 although only two bytes exist, and
// an empty input gives length 0.
TEST(MacroBytecode, DecodeCopiesFiveBytesAndIsSafeAtTheEnd) {
  const Bytes body{0x89, 0x2C, 0x01, 0x83, 0x04, 0x99};
  const auto decoded = decodeMacroInstruction(body);
  EXPECT_EQ(decoded.length, 3);
  // Only three bytes belong to the 0x89 wait, yet 0x83 and 0x04 of the next instruction are copied
  // too, and 0x99 falls outside the window.
  EXPECT_EQ(decoded.bytes, (std::array<std::uint8_t, 5>{0x89, 0x2C, 0x01, 0x83, 0x04}));

  const Bytes shortTail{0x85, 0xE9};
  const auto tail = decodeMacroInstruction(shortTail);
  EXPECT_EQ(tail.length, 3);
  EXPECT_EQ(tail.bytes, (std::array<std::uint8_t, 5>{0x85, 0xE9, 0, 0, 0}));
  EXPECT_EQ(decodeMacroInstruction({}).length, 0);
}

// Waits of 0 to 255 ms use the two-byte 0x88 form; from 256 the three-byte 0x89 form holds the
// value low byte first, so 300 = 0x012C becomes 0x2C, 0x01.
TEST(MacroBytecode, WaitEncodingRule) {
  struct Case {
    std::uint16_t ms;
    Bytes bytes;
  };
  const Case cases[] = {
      {0, {0x88, 0x00}},         {1, {0x88, 0x01}},         {255, {0x88, 0xFF}},
      {256, {0x89, 0x00, 0x01}}, {300, {0x89, 0x2C, 0x01}}, {65535, {0x89, 0xFF, 0xFF}},
  };
  for (const auto& c : cases) {
    const auto wait = encodeMacroWait(c.ms);
    EXPECT_EQ(rebuildMacroBody(std::vector{wait}), c.bytes) << c.ms;
    // The encoded length must match the opcode table, or a walk over the rebuilt body would split
    // it at other places.
    EXPECT_EQ(wait.length, macroInstructionLength(wait.opcode()));
  }
}

TEST(MacroBytecode, EndAndModeTests) {
  EXPECT_TRUE(isMacroEnd(0x00));
  EXPECT_TRUE(isMacroEnd(0x01));
  EXPECT_FALSE(isMacroEnd(0x04));
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(isMacroModeByte(static_cast<std::uint8_t>(b)), b >= 4 && b <= 7) << b;
  }
}

struct WalkCase {
  const char* name;
  Bytes body;
  std::vector<std::pair<int, Bytes>> expected;  // offset, instruction bytes
};

class MacroBodyWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(MacroBodyWalk, Instructions) {
  const auto& c = GetParam();
  const auto result = walkMacroBody(c.body);
  ASSERT_EQ(result.size(), c.expected.size());
  for (std::size_t i = 0; i < result.size(); ++i) {
    EXPECT_EQ(result[i].offset, c.expected[i].first) << i;
    const Bytes bytes = rebuildMacroBody(std::span(&result[i], 1));
    EXPECT_EQ(bytes, c.expected[i].second) << i;
  }
}

// Offset 0 is always a mode row: a default 0x04 is put there when the body is empty or starts with
// another byte, shifting later offsets by one. The walk stops at 0x00 or 0x01, at a byte of length
// 0, or before an instruction that would run past the body, and keeps what came before. 0x07
// passes the mode test but still yields only the default mode row.
INSTANTIATE_TEST_SUITE_P(
    Cases, MacroBodyWalk,
    testing::Values(WalkCase{"OnlyMode", {0x05}, {{0, {0x05}}}},
                    WalkCase{"DefaultModeWhenFirstIsKey",
                             {0x83, 0x04, 0x84, 0x04},
                             {{0, {0x04}}, {1, {0x83, 0x04}}, {3, {0x84, 0x04}}}},
                    WalkCase{"EmptyBodyGetsMode", {}, {{0, {0x04}}}},
                    WalkCase{
                        "StopsAtEndByte", {0x04, 0x61, 0x00, 0x62}, {{0, {0x04}}, {1, {0x61}}}},
                    WalkCase{"StopsAtStopByte", {0x06, 0x01, 0x62}, {{0, {0x06}}}},
                    WalkCase{"KeepsInstructionsBeforeUnknownByte",
                             {0x04, 0x88, 0x05, 0x02, 0x61},
                             {{0, {0x04}}, {1, {0x88, 0x05}}}},
                    WalkCase{"DropsInstructionRunningPastTheBody",
                             {0x04, 0x61, 0x89, 0x01},
                             {{0, {0x04}}, {1, {0x61}}}},
                    WalkCase{"ModeByteSevenStillHasModeRow", {0x07, 0x61}, {{0, {0x04}}}},
                    WalkCase{"CountedLoop",
                             {0x04, 0x18, 0x05, 0x00, 0x20, 0x88, 0x14, 0x40, 0x10, 0x04, 0x00},
                             {{0, {0x04}},
                              {1, {0x18, 0x05, 0x00}},
                              {4, {0x20}},
                              {5, {0x88, 0x14}},
                              {7, {0x40}},
                              {8, {0x10, 0x04, 0x00}}}},
                    WalkCase{"MovementAndCarriedOpcodes",
                             {0x04, 0x80, 1, 2, 3, 4, 0x81, 9, 0xC3},
                             {{0, {0x04}}, {1, {0x80, 1, 2, 3, 4}}, {6, {0x81, 9}}, {8, {0xC3}}}}),
    [](const auto& info) { return info.param.name; });

// The 0x00 bytes inside this body are operands of 0x85 and 0x10, so the walk does not stop on
// them; the slot size adds one end byte to the 22 body bytes.
TEST(MacroBytecode, WalkThenRebuildGivesTheBodyBack) {
  const Bytes body{0x05, 0x18, 0x03, 0x00, 0x83, 0x06, 0x89, 0x2C, 0x01, 0x84, 0x06,
                   0x85, 0xE9, 0x00, 0x80, 1,    2,    3,    4,    0x10, 0x04, 0x00};
  const auto instructions = walkMacroBody(body);
  EXPECT_EQ(rebuildMacroBody(instructions), body);
  EXPECT_EQ(macroSlotSize(instructions), static_cast<int>(body.size()) + 1);
  // code() packs the first four bytes of the window low byte first: 0x89, 0x2C, 0x01 and the
  // following 0x84 give 0x84012C89.
  EXPECT_EQ(instructions[3].code(), 0x84012C89u);  // the byte after a wait rides along
}

TEST(MacroBytecode, RenumberFollowsChangedLengths) {
  auto instructions = walkMacroBody(Bytes{0x04, 0x88, 0x10, 0x61});
  // The two-byte 0x88 0x10 wait becomes the three-byte 256 ms form, so after renumbering 0x61
  // moves from offset 3 to 4 and the slot takes 1 + 3 + 1 + 1 = 6 bytes.
  instructions[1] = encodeMacroWait(256);
  renumberMacroOffsets(instructions);
  EXPECT_EQ(instructions[2].offset, 4);
  EXPECT_EQ(macroSlotSize(instructions), 6);
}

}  // namespace
}  // namespace vexmo::macro
