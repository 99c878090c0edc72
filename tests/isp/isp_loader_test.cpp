// The emulated loader on its own: what it does with reports the library
// never sends in a good run.
#include "emulator/isp/isp_loader.h"

#include <gtest/gtest.h>

namespace vexmo::emu {
namespace {

using Report = std::array<std::uint8_t, 9>;

// Lays out a request the way the loader reads it: report ID 0, the command code, the fixed pair
// 0xAA 0x55, the sub-command, then four argument bytes, nine bytes in all.
Report command(std::uint8_t code, std::uint8_t sub, std::array<std::uint8_t, 4> args = {}) {
  return {0x00, code, 0xAA, 0x55, sub, args[0], args[1], args[2], args[3]};
}

// Sends a command and returns bytes 4..7 of its reply, or nothing.
std::optional<std::array<std::uint8_t, 4>> ask(IspLoader& loader, const Report& request) {
  // A refused set or get gives nullopt, which compares unequal to every expected array, so the
  // caller's EXPECT_EQ fails.
  if (!loader.setFeature(request)) return std::nullopt;
  Report reply{};
  if (!loader.getFeature(reply)) return std::nullopt;
  // The reply must echo the request's first five bytes, report ID through sub-command, before its
  // result bytes are used.
  EXPECT_TRUE(std::equal(request.begin(), request.begin() + 5, reply.begin()));
  // Returns reply bytes 5 through 8, the four that follow the echoed header.
  return std::array<std::uint8_t, 4>{reply[5], reply[6], reply[7], reply[8]};
}

// Four 0xFA bytes answer a command that succeeded; the tests spell a refusal as four 0xFE bytes.
constexpr std::array<std::uint8_t, 4> kOk = {0xFA, 0xFA, 0xFA, 0xFA};
constexpr std::array<std::uint8_t, 4> kPassword = {0x58, 0x20, 0x47, 0x36};

TEST(IspLoaderTest, NormalFirmwareIgnoresEverythingButTheEntryCode) {
  IspLoader loader;
  // Before the entry code, setFeature still takes a command report, but the loader stays in normal
  // firmware.
  EXPECT_TRUE(loader.setFeature(command(0x01, 0)));
  EXPECT_FALSE(loader.inLoader());
  Report entry = {0x00};
  // The entry report is report ID 0 followed by the bytes of isp::kEntryCode, with no command
  // header.
  std::copy(isp::kEntryCode.begin(), isp::kEntryCode.end(), entry.begin() + 1);
  EXPECT_TRUE(loader.setFeature(entry));
  EXPECT_TRUE(loader.inLoader());
  EXPECT_EQ(ask(loader, command(0x01, 0)), kEmulatedLoaderVersion);
}

TEST(IspLoaderTest, CommandsNeedThePasswordFirst) {
  IspLoader loader({.startInLoader = true});
  const std::array<std::uint8_t, 4> rejected = {0xFE, 0xFE, 0xFE, 0xFE};
  EXPECT_EQ(ask(loader, command(0x04, 0, {0, 0, 0x50, 0})), rejected);
  // A wrong password is refused and does not unlock the erase that follows it.
  EXPECT_EQ(ask(loader, command(0x02, 0, {1, 2, 3, 4})), rejected);
  EXPECT_EQ(ask(loader, command(0x04, 0, {0, 0, 0x50, 0})), rejected);
  EXPECT_EQ(loader.flash()[0x100], 0x00);  // old firmware still there
  EXPECT_EQ(ask(loader, command(0x02, 0, kPassword)), kOk);
  EXPECT_EQ(ask(loader, command(0x04, 0, {0, 0, 0x50, 0})), kOk);
  EXPECT_EQ(loader.flash()[0x100], 0xFF);
}

TEST(IspLoaderTest, ErasedFlashHasTheBlankChecksumAndKeepsTheLoader) {
  IspLoader loader({.startInLoader = true, .oldFirmwareFill = 0x5A});
  ASSERT_EQ(ask(loader, command(0x02, 0, kPassword)), kOk);
  ASSERT_EQ(ask(loader, command(0x04, 0, {0, 0, 0x50, 0})), kOk);
  // After the erase, the checksum command answers two 0xFA bytes and then the blank-flash
  // checksum, even though the old firmware was filled with 0x5A.
  EXPECT_EQ(ask(loader, command(0x06, 0)), (std::array<std::uint8_t, 4>{0xFA, 0xFA, 0x38, 0xA1}));
  const auto flash = loader.flash();
  // The erase leaves the reset words at the start of flash and the loader's version bytes at
  // kIspVersionOffset in place.
  EXPECT_TRUE(std::equal(kIspResetWords.begin(), kIspResetWords.end(), flash.begin()));
  EXPECT_TRUE(std::equal(kEmulatedLoaderVersion.begin(), kEmulatedLoaderVersion.end(),
                         flash.begin() + kIspVersionOffset));
}

TEST(IspLoaderTest, ProgrammingStaysInsideTheUserArea) {
  IspLoader loader({.startInLoader = true});
  const std::array<std::uint8_t, 4> rejected = {0xFE, 0xFE, 0xFE, 0xFE};
  ASSERT_EQ(ask(loader, command(0x02, 0, kPassword)), kOk);
  EXPECT_EQ(ask(loader, command(0x05, 0, {0x00, 0x00, 0x01, 0x00})), rejected);  // reset words
  EXPECT_EQ(ask(loader, command(0x05, 0, {0x08, 0x00, 0xFF, 0x09})), rejected);  // one too many
  // The last two argument bytes, 0x09FE, equal the number of eight-byte blocks a good run sends
  // from offset 16 to 0x5000; 0x09FF, one more, is refused.
  EXPECT_EQ(ask(loader, command(0x05, 0, {0x08, 0x00, 0xFE, 0x09})), kOk);
}

TEST(IspLoaderTest, LockedCodeOptionRefusesAWrite) {
  IspLoader loader({.startInLoader = true, .codeOption = {1, 2, 3, 4, 5, 6, 0x00, 8}});
  const std::array<std::uint8_t, 4> rejected = {0xFE, 0xFE, 0xFE, 0xFE};
  ASSERT_EQ(ask(loader, command(0x02, 0, kPassword)), kOk);
  // With byte 6 of the code option zero, a write of the first half answers OK but leaves it
  // unchanged, as the read at sub 0 shows, and a write of the second half is refused outright.
  EXPECT_EQ(ask(loader, command(0x08, 0, {9, 9, 9, 9})), kOk);
  EXPECT_EQ(ask(loader, command(0x08, 1, {9, 9, 0x02, 9})), rejected);
  EXPECT_EQ(ask(loader, command(0x09, 0)), (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(ask(loader, command(0x09, 1)), (std::array<std::uint8_t, 4>{5, 6, 0, 8}));
}

}  // namespace
}  // namespace vexmo::emu
