/*
 * Tests the device command layer against an emulated mouse. One table holds each command's
 * expected 9-byte report and pause. Every entry is checked as the request:: builder makes it, and
 * where a sender is given, as it reaches the mouse through gmlib along with the pauses around it.
 * Further tests check how the register replies decode and what failed exchanges return. They also
 * check how writeMemory splits 1 to 32 bytes into byte, word or chunk-and-commit requests with a
 * commit wait that grows with the count. The last test checks that two threads writing at once
 * never mix their chunks.
 */
#include "device/commands.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <thread>

#include "device/rig.h"

namespace vexmo::device {
namespace {

using testing::Rig;
using testing::YieldingPacer;
using Bytes = std::vector<std::uint8_t>;

// A null send marks a command that the test only builds and never sends.
struct CommandCase {
  const char* name;
  Request built;
  std::function<void(gmlib&, const std::string&)> send;
  Report expected;  // bytes 0 to 8 as they reach the mouse
  int delayMs;
};

// Six payload bytes fill bytes 3 to 8 of a load-block request; a shorter span leaves the rest
// zero.
const std::uint8_t kSix[] = {1, 2, 3, 4, 5, 6};

// Request bytes and waits of every command, as built and as sent.
std::vector<CommandCase> commandTable() {
  // Receives readMemory's reply; the lambda captures a copy and is mutable so it can write to that
  // copy.
  Report dummy{};
  // Byte 1 selects the command group, for example 0x01 for settings, 0x02 for memory and 0x07 for
  // the wheel. Addresses and codes go low byte first: writeMacroEnd(0x1234) sends 0x34 0x12, and
  // readMemory(0x1FFFC) carries 0xFC 0xFF. writeButton's assigned flag becomes 0x80 in byte 5.
  return {
      {"readTag",
       request::readTag(),
       [](auto& l, auto& p) { readTag(l, p); },
       {0, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0x12},
       10},
      {"setTag",
       request::setTag(0x5C),
       [](auto& l, auto& p) { setTag(l, p, 0x5C); },
       {0, 0x00, 0x02, 0x5C, 0, 0, 0, 0, 0x12},
       10},
      {"commitSettings",
       request::commitSettings(),
       [](auto& l, auto& p) { commitSettings(l, p); },
       {0, 0x01, 0x02, 0, 0, 0, 0, 0, 0x12},
       150},
      {"readDpiLevel",
       request::readDpiLevel(2),
       [](auto& l, auto& p) { readDpiLevel(l, p, 2); },
       {0, 0x01, 0x03, 0x00, 2, 0, 0, 0, 0},
       10},
      {"writeDpiX",
       request::writeDpiX(3, 0x2A),
       [](auto& l, auto& p) { writeDpiX(l, p, 3, 0x2A); },
       {0, 0x01, 0x83, 0x00, 3, 0x2A, 0, 0, 0x12},
       10},
      {"writeDpiY",
       request::writeDpiY(1, 0x07),
       [](auto& l, auto& p) { writeDpiY(l, p, 1, 0x07); },
       {0, 0x01, 0x83, 0x01, 1, 0x07, 0, 0, 0x12},
       10},
      {"readButton",
       request::readButton(4, 9),
       [](auto& l, auto& p) { readButton(l, p, 4, 9); },
       {0, 0x01, 0x05, 4, 9, 0, 0, 0, 0},
       10},
      {"writeButtonAssigned",
       request::writeButton(2, 3, true, 0xFF2A),
       [](auto& l, auto& p) { writeButton(l, p, 2, 3, true, 0xFF2A); },
       {0, 0x01, 0x85, 2, 3, 0x80, 0x2A, 0xFF, 0x12},
       10},
      {"writeButtonDefault",
       request::writeButton(0, 1, false, 0x0812),
       [](auto& l, auto& p) { writeButton(l, p, 0, 1, false, 0x0812); },
       {0, 0x01, 0x85, 0, 1, 0x00, 0x12, 0x08, 0x12},
       10},
      {"readDpiIndex",
       request::readDpiIndex(),
       [](auto& l, auto& p) { readDpiIndex(l, p); },
       {0, 0x01, 0x07, 0, 0, 0, 0, 0, 0},
       10},
      {"writeDpiIndex",
       request::writeDpiIndex(2),
       [](auto& l, auto& p) { writeDpiIndex(l, p, 2); },
       {0, 0x01, 0x87, 2, 0, 0, 0, 0, 0x12},
       10},
      {"readProfile",
       request::readProfile(),
       [](auto& l, auto& p) { readProfile(l, p); },
       {0, 0x01, 0x08, 0x02, 0x12, 0, 0, 0, 0},
       10},
      {"writeProfile",
       request::writeProfile(4),
       [](auto& l, auto& p) { writeProfile(l, p, 4); },
       {0, 0x01, 0x88, 4, 0, 0, 0, 0, 0x12},
       10},
      {"readMacroEnd",
       request::readMacroEnd(),
       [](auto& l, auto& p) { readMacroEnd(l, p); },
       {0, 0x01, 0x0A, 0, 0, 0, 0, 0, 0},
       10},
      {"writeMacroEnd",
       request::writeMacroEnd(0x1234),
       [](auto& l, auto& p) { writeMacroEnd(l, p, 0x1234); },
       {0, 0x01, 0x8A, 0x34, 0x12, 0, 0, 0, 0x12},
       10},
      {"readReportConfig",
       request::readReportConfig(),
       [](auto& l, auto& p) { readReportConfig(l, p); },
       {0, 0x01, 0x0B, 0, 0, 0, 0, 0, 0},
       10},
      {"writeReportConfig",
       request::writeReportConfig(0x21),
       [](auto& l, auto& p) { writeReportConfig(l, p, 0x21); },
       {0, 0x01, 0x8B, 0x21, 0, 0, 0, 0, 0},
       10},
      {"readMemory",
       request::readMemory(0x1FFFC),
       [dummy](auto& l, auto& p) mutable { readMemory(l, p, 0x1FFFC, dummy); },
       {0, 0x02, 0x00, 0xFC, 0xFF, 0, 0, 0, 0x12},
       0},
      {"writeMemoryByte",
       request::writeMemoryByte(0xFFFE, 0x12),
       [](auto& l, auto& p) { writeMemoryByte(l, p, 0xFFFE, 0x12); },
       {0, 0x02, 0x01, 0xFE, 0xFF, 0, 0x12, 0, 0x12},
       1},
      {"writeMemoryWord",
       request::writeMemoryWord(0x0802, 0xAB, 0xCD),
       [](auto& l, auto& p) { writeMemoryWord(l, p, 0x0802, 0xAB, 0xCD); },
       {0, 0x02, 0x02, 0x02, 0x08, 0, 0xAB, 0xCD, 0x12},
       1},
      {"loadBlock",
       request::loadBlock(0x05, kSix),
       [](auto& l, auto& p) { loadBlock(l, p, 0x05, kSix); },
       {0, 0x02, 0x05, 1, 2, 3, 4, 5, 6},
       1},
      {"loadBlockLast",
       request::loadBlock(0x09, std::span(kSix, 2)),
       [](auto& l, auto& p) { loadBlock(l, p, 0x09, std::span(kSix, 2)); },
       {0, 0x02, 0x09, 1, 2, 0, 0, 0, 0},
       1},
      {"commitBlock",
       request::commitBlock(0x0900, 13),
       [](auto& l, auto& p) { commitBlock(l, p, 0x0900, 13); },
       {0, 0x02, 0x04, 0x00, 0x09, 0, 13, 0, 0x12},
       3},
      {"commitBlock32",
       request::commitBlock32(0x0820),
       [](auto& l, auto& p) { commitBlock32(l, p, 0x0820); },
       {0, 0x02, 0x0A, 0x20, 0x08, 0, 0, 0, 0x12},
       1},
      {"readWheelRate",
       request::readWheelRate(),
       [](auto& l, auto& p) { readWheelRate(l, p); },
       {0, 0x07, 0x00, 0, 0, 0, 0, 0, 0},
       10},
      {"listRefreshPing",
       request::listRefreshPing(),
       [](auto& l, auto& p) { listRefreshPing(l, p); },
       {0, 0x07, 0x01, 0x01, 0, 0, 0, 0, 0},
       10},
      {"writeWheelRate",
       request::writeWheelRate(3),
       [](auto& l, auto& p) { writeWheelRate(l, p, 3); },
       {0, 0x07, 0x02, 3, 0x12, 0, 0, 0, 0},
       10},
      {"productPreamble",
       request::productPreamble(),
       nullptr,
       {0, 0x08, 0x01, 0x00, 0, 0, 0, 0, 0},
       8},
      {"identify", request::identify(), nullptr, {0, 0x09, 0x00, 0x1A, 0, 0, 0, 0, 0}, 8},
  };
}

TEST(Commands, RequestBytesAndWaits) {
  for (const auto& c : commandTable()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.built.bytes, c.expected);
    EXPECT_EQ(c.built.delayMs, c.delayMs);
    if (!c.send) continue;
    Rig rig;
    auto mouse = rig.addMouse();
    auto lib = rig.makeLib();
    c.send(*lib, mouse->vendorPath());
    // A fresh rig for each case makes this command's request the only one in the trace.
    ASSERT_EQ(mouse->requests().size(), 1u);
    EXPECT_EQ(mouse->requests()[0], Bytes(c.expected.begin(), c.expected.end()));
    const auto pauses = rig.pacer.pausesMs();
    // The expected pauses follow the command's delay. A delay of 0 gives {1, 1}, a delay of at
    // most 4 gives {1, d, 1}, and a longer one gives {2, d, 3}. So commitSettings at 150 gives {2,
    // 150, 3} and commitBlock at 3 gives {1, 3, 1}. Only that many leading pauses are compared.
    const std::vector<int> handshake =
        c.delayMs == 0 ? std::vector<int>{1, 1}
                       : std::vector<int>{c.delayMs > 4 ? 2 : 1, c.delayMs, c.delayMs > 4 ? 3 : 1};
    EXPECT_EQ(std::vector<int>(pauses.begin(), pauses.begin() + handshake.size()), handshake);
  }
}

class CommandReplies : public ::testing::Test {
 protected:
  // Members are built in declaration order, so rig exists before the mouse and lib are taken from
  // it.
  CommandReplies() : mouse(rig.addMouse()), lib(rig.makeLib()), path(mouse->vendorPath()) {}
  // Read, change and write back, so the registers the change leaves alone keep their values.
  void setRegisters(const std::function<void(emu::EmulatedMouse::Registers&)>& change) {
    auto registers = mouse->registers();
    change(registers);
    mouse->setRegisters(registers);
  }
  Rig rig;
  std::shared_ptr<emu::EmulatedMouse> mouse;
  std::unique_ptr<gmlib> lib;
  std::string path;
};

TEST_F(CommandReplies, DecodeTheirResultBytes) {
  setRegisters([](auto& r) {
    r.dpi[1] = {40, 0};
    r.dpi[2] = {40, 22};
    r.profile = 7;
    r.dpiIndex = 9;
    r.macroEnd = 0x1A2B;
    r.reportConfig = 0x31;
    r.wheelRate = 5;
    r.buttonStatus[1][4] = 0x80;
    r.buttonCode[1][4] = 0x0C40;
    r.buttonStatus[1][5] = 0x00;
    r.buttonCode[1][5] = 0x1234;
  });
  EXPECT_EQ(readDpiLevel(*lib, path, 1), (DpiValues{40, 40})) << "Y of 0 means Y equals X";
  EXPECT_EQ(readDpiLevel(*lib, path, 2), (DpiValues{40, 22}));
  // Raw register values do not come back as they are: a profile register of 7 reads as 2, and a
  // DPI index of 9 reads as 3.
  EXPECT_EQ(readProfile(*lib, path), 2);
  EXPECT_EQ(readDpiIndex(*lib, path), 3);
  EXPECT_EQ(readMacroEnd(*lib, path), 0x1A2B);
  EXPECT_EQ(readReportConfig(*lib, path), 0x31);
  EXPECT_EQ(readWheelRate(*lib, path), 5);
  EXPECT_EQ(readButton(*lib, path, 1, 4), (ButtonSetting{0x80, 0x0C40}));
  // With status 0x00 the stored code 0x1234 reads as 0xFFFF; with status 0x80 the stored code
  // comes back.
  EXPECT_EQ(readButton(*lib, path, 1, 5), (ButtonSetting{0x00, 0xFFFF}));
  ASSERT_TRUE(setTag(*lib, path, 0x77));
  EXPECT_EQ(readTag(*lib, path), 0x77);
}

TEST_F(CommandReplies, FailedExchangesYieldNothing) {
  emu::MouseFaults faults;
  // Every exchange of this fresh mouse fails, from the first counted request on.
  faults.failFrom = 1;
  mouse->setFaults(faults);
  EXPECT_FALSE(readDpiLevel(*lib, path, 0));
  EXPECT_FALSE(readProfile(*lib, path));
  EXPECT_FALSE(readTag(*lib, path));
  EXPECT_FALSE(writeDpiIndex(*lib, path, 1));
  rig.pacer.clear();
  // readButton reports a failure as a default ButtonSetting, not as an empty result.
  EXPECT_EQ(readButton(*lib, path, 0, 0), ButtonSetting{});
  EXPECT_EQ(rig.pacer.pausesMs().back(), 1) << "readButton sleeps 1 ms after the exchange";
}

// writeMemory for every count: which commands, which commit wait, what lands.
TEST_F(CommandReplies, WriteMemoryChunking) {
  std::vector<std::uint8_t> data(32);
  std::iota(data.begin(), data.end(), 0xA0);
  for (int count = 0; count <= 32; ++count) {
    SCOPED_TRACE(count);
    mouse->clearTrace();
    rig.pacer.clear();
    // Bases are 0x40 apart and no write exceeds 32 bytes, so each count's bytes and the 0xFF after
    // them are untouched by the other counts.
    const std::uint32_t address = 0x1000 + 0x40 * count;
    const bool ok = writeMemory(*lib, path, address, std::span(data).first(count));
    // A count of 0 returns false and sends nothing, so the expected sub-command list stays empty.
    EXPECT_EQ(ok, count > 0);
    Bytes subCommands;
    for (const auto& r : mouse->requests()) subCommands.push_back(r[2]);
    Bytes expected;
    if (count == 1) expected = {kMemWriteByte};
    if (count == 2) expected = {kMemWriteWord};
    // From 3 bytes up, only the chunks starting below the count are sent, then one commit.
    if (count >= 3) {
      for (const auto& chunk : kBlockChunks) {
        if (chunk.first < count) expected.push_back(chunk.code);
      }
      expected.push_back(kMemCommitBlock);
      // The commit carries the byte count in byte 6, as commitBlock(0x0900, 13) does in the table.
      EXPECT_EQ(mouse->requests().back()[6], count);
      // The commit wait steps up with the count, for example 20 bytes gives 6 ms. It is the
      // second-to-last pause, because one more pause follows the commit.
      const int wait = count <= 6    ? 1
                       : count <= 12 ? 2
                       : count <= 18 ? 3
                       : count <= 24 ? 6
                       : count <= 30 ? 9
                                     : 10;
      const auto pauses = rig.pacer.pausesMs();
      EXPECT_EQ(pauses[pauses.size() - 2], wait);
    }
    if (count == 2) {
      EXPECT_EQ(rig.pacer.pausesMs(), (std::vector<int>{1, 1, 1, 1})) << "pause after a word";
    }
    EXPECT_EQ(subCommands, expected);
    for (int i = 0; i < count; ++i) EXPECT_EQ(mouse->peek(address + i), data[i]) << i;
    // The emulated memory holds 0xFF where nothing was written.
    EXPECT_EQ(mouse->peek(address + count), 0xFF) << "nothing past the count";
  }
  // 33 bytes is over the 32-byte limit and is refused.
  EXPECT_FALSE(writeMemory(*lib, path, 0, std::vector<std::uint8_t>(33)));
}

TEST_F(CommandReplies, WriteMemory32AndFailingChunks) {
  std::vector<std::uint8_t> data(32);
  std::iota(data.begin(), data.end(), 1);
  ASSERT_TRUE(writeMemory32(*lib, path, 0x0800, data));
  Bytes subCommands;
  for (const auto& r : mouse->requests()) subCommands.push_back(r[2]);
  // Sub-command 0x03, then loads 0x05 to 0x09, then the 32-byte commit 0x0A.
  EXPECT_EQ(subCommands, (Bytes{0x03, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A}));
  EXPECT_EQ(mouse->memory()[0x0800 + 31], 32);
  // writeMemory32 takes exactly 32 bytes, so 31 is refused.
  EXPECT_FALSE(writeMemory32(*lib, path, 0x0800, std::span(data).first(31)));

  // The third chunk fails: no more chunks and no commit.
  mouse->clearTrace();
  emu::MouseFaults faults;
  // Requests are counted from 1, so the third chunk after the current count fails.
  faults.failFrom = mouse->requestCount() + 3;
  mouse->setFaults(faults);
  EXPECT_FALSE(writeMemory(*lib, path, 0x0900, data));
  // The request count stops at the failing chunk: nothing is sent after it.
  EXPECT_EQ(mouse->requestCount(), faults.failFrom);
  // With no commit sent, the target byte stays at the emulated 0xFF.
  EXPECT_EQ(mouse->peek(0x0900), 0xFF);
}

TEST(CommandsConcurrency, BlockWritesKeepTheirChunksTogether) {
  Rig rig;
  auto mouse = rig.addMouse();
  YieldingPacer pacer;
  // The yielding pacer makes a thread yield at its pauses, so the two writers' requests
  // interleave.
  gmlib lib(rig.backend, pacer, false);
  const auto path = mouse->vendorPath();
  const auto writer = [&](std::uint8_t fill, std::uint32_t base) {
    const std::vector<std::uint8_t> data(20, fill);
    // 20 bytes take the chunk-and-commit path, so each call is a sequence that must not mix with
    // the other thread's.
    for (std::uint32_t i = 0; i < 100; ++i) writeMemory(lib, path, base + 0x20 * i, data);
  };
  std::thread first(writer, 0x11, 0x1000);
  std::thread second(writer, 0x22, 0x2000);
  first.join();
  second.join();
  // All 2,000 bytes of each region hold their own writer's fill, so no commit picked up the other
  // thread's chunks.
  for (std::uint32_t i = 0; i < 100 * 0x20; i += 0x20) {
    for (std::uint32_t j = 0; j < 20; ++j) {
      ASSERT_EQ(mouse->peek(0x1000 + i + j), 0x11);
      ASSERT_EQ(mouse->peek(0x2000 + i + j), 0x22);
    }
  }
}

}  // namespace
}  // namespace vexmo::device
