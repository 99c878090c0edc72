/*
 * Tests the library's command exchange with a mouse. It covers how many busy polls the library
 * makes before and after sending, the pauses between them, how replies are cleaned, which
 * interfaces it refuses, and how it serialises commands within the process and waits for a lock
 * held by another process. Emulated and scripted interfaces inject busy states and failed reads,
 * and a recording pacer exposes every pause.
 */
#include <gtest/gtest.h>

#include <thread>

#include "device/commands.h"
#include "device/rig.h"

namespace vexmo::device {
namespace {

using testing::Rig;
using testing::ScriptedInterface;

std::vector<int> times(int count, int ms) {
  return std::vector<int>(count, ms);
}

std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Counts the mouse's trace entries of one kind, such as its feature reads.
int countKind(const emu::EmulatedMouse& mouse, emu::TraceEntry::Kind kind) {
  int count = 0;
  for (const auto& entry : mouse.trace()) count += entry.kind == kind;
  return count;
}

struct HandshakeCase {
  const char* name;
  emu::MouseFaults faults;
  int delayMs;
  bool ok;
  int requestsSent;
  int reads;
  std::vector<int> pauses;
};

// Sets the number of busy replies before the request and after it.
emu::MouseFaults busy(int initial, int afterRequest = 0) {
  emu::MouseFaults faults;
  faults.initialBusy = initial;
  faults.busyPolls = afterRequest;
  return faults;
}

emu::MouseFaults neverReady() {
  emu::MouseFaults faults;
  faults.neverReady = true;
  return faults;
}

class Handshake : public ::testing::TestWithParam<HandshakeCase> {};

TEST_P(Handshake, PollCountsAndPauses) {
  const auto& c = GetParam();
  Rig rig;
  auto mouse = rig.addMouse();
  auto lib = rig.makeLib();
  mouse->setFaults(c.faults);
  mouse->clearTrace();

  // Byte 0 of the request is 0xAA, but the mouse receives 0 there.
  Report request{0xAA, kCmdMemory, kMemRead, 0x10, 0x00, 0, 0, 0, kTrailer};
  Report reply{};
  EXPECT_EQ(lib->sendCommand(mouse->vendorPath(), request, reply, c.delayMs), c.ok);
  EXPECT_EQ(mouse->requests().size(), static_cast<std::size_t>(c.requestsSent));
  EXPECT_EQ(countKind(*mouse, emu::TraceEntry::Kind::GetFeature), c.reads);
  EXPECT_EQ(rig.pacer.pausesMs(), c.pauses);
  if (c.requestsSent > 0) {
    EXPECT_EQ(mouse->requests().back()[0], 0) << "report id";
  }
}

// A delay below 5 ms is paused as given between two 1 ms pauses; from 5 ms up it sits between 2
// and 3 ms pauses. Each busy poll costs 4 ms. Twenty busy polls before sending still succeed, but
// 21 send nothing. After sending, up to 200 busy polls are allowed, and a 201st fails.
INSTANTIATE_TEST_SUITE_P(
    Transport, Handshake,
    ::testing::Values(
        HandshakeCase{"IdleDelay0", {}, 0, true, 1, 2, {1, 1}},
        HandshakeCase{"IdleDelay4", {}, 4, true, 1, 2, {1, 4, 1}},
        HandshakeCase{"IdleDelay5", {}, 5, true, 1, 2, {2, 5, 3}},
        HandshakeCase{"IdleDelay150", {}, 150, true, 1, 2, {2, 150, 3}},
        HandshakeCase{"BusyTwice", busy(2), 1, true, 1, 4, {4, 4, 1, 1, 1}},
        HandshakeCase{"IdleOnLastAttempt", busy(20), 0, true, 1, 22, join({times(20, 4), {1, 1}})},
        HandshakeCase{"BusyThroughout", busy(21), 10, false, 0, 21, times(20, 4)},
        HandshakeCase{"ReadyOnLastPoll", busy(0, 200), 0, true, 1, 202,
                      join({{1}, times(200, 4), {1}})},
        HandshakeCase{"ReadyTooLate", busy(0, 201), 0, false, 1, 202, join({{1}, times(200, 4)})},
        HandshakeCase{"NeverReady", neverReady(), 10, false, 1, 202,
                      join({{2, 10}, times(200, 4)})}),
    [](const auto& info) { return info.param.name; });

TEST(Transport, ReplyStatusBitsAreClearedAndFailedReadsArePolledAgain) {
  emu::EmulatorBackend backend;
  auto iface = std::make_shared<ScriptedInterface>("scripted#mi_01&col02");
  backend.plug(iface);
  RecordingPacer pacer;
  gmlib lib(backend, pacer, false);

  for (std::uint8_t status : {0xC5, 0xFF, 0x40}) {
    // Each failed read is simply read again, and the reply's top two status bits are cleared: 0xC5
    // & 0x3F is 0x05.
    iface->script({std::nullopt, Report{0, 0x80}, Report{0, 0x00},  // idle on the third read
                   std::nullopt, Report{0, 0x81, 9}, Report{0, status, 1, 2, 3, 4, 5, 6, 7}});
    pacer.clear();
    Report buffer{0x55, 0x02};  // request and reply share one buffer
    ASSERT_TRUE(lib.sendCommand(iface->info().path, buffer, buffer, 0));
    EXPECT_EQ(buffer, (Report{0, std::uint8_t(status & 0x3F), 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(pacer.pausesMs(), (std::vector<int>{4, 4, 1, 4, 4, 1}));
  }
  ASSERT_EQ(iface->sent().size(), 3u);
  // The buffer's 0x55 goes out as report id 0, and the rest of the request stays zero.
  EXPECT_EQ(iface->sent()[0], (std::vector<std::uint8_t>{0, 0x02, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(Transport, UnusableInterfacesSendNothing) {
  Rig rig;
  emu::MouseConfig config;
  // A feature length of 8 is refused, like an unknown path and an interface with no feature
  // length, before any traffic or pause.
  config.faults.featureLength = 8;
  auto mouse = rig.addMouse(config);
  auto lib = rig.makeLib();
  Report request = request::readTag().bytes, reply{};
  EXPECT_FALSE(lib->sendCommand(mouse->vendorPath(), request, reply, 10));
  EXPECT_FALSE(lib->sendCommand("no#such#mi_01&col02", request, reply, 10));
  EXPECT_FALSE(lib->sendCommand(mouse->paths()[0], request, reply, 10));  // feature length 0
  EXPECT_TRUE(mouse->trace().empty());
  EXPECT_TRUE(rig.pacer.pauses().empty());
}

TEST(Transport, ExchangeRejectsBuffersShorterThanTheLength) {
  Rig rig;
  auto mouse = rig.addMouse();
  auto lib = rig.makeLib();
  hid::OpenInterface device(rig.backend, mouse->vendorPath());
  std::array<std::uint8_t, 8> shortBuffer{};
  Report reply{};
  // The 8-byte request buffer is refused for kReportLength before anything is sent.
  EXPECT_FALSE(lib->exchangeReport(shortBuffer, reply, device.handle(), kReportLength, 0));
  EXPECT_TRUE(mouse->trace().empty());
}

TEST(Transport, ConcurrentCommandsNeverInterleave) {
  Rig rig;
  auto mouse = rig.addMouse();
  auto registers = mouse->registers();
  // Each level's values are set to the level's own number, so a reply shows which request it
  // answered.
  for (std::uint8_t level = 0; level < 4; ++level) registers.dpi[level] = {level, level};
  mouse->setRegisters(registers);
  testing::YieldingPacer pacer;
  gmlib lib(rig.backend, pacer, false);
  const auto path = mouse->vendorPath();
  std::atomic<int> mismatches{0};
  // Each thread asks for its own DPI level; a reply to the other thread's
  // request would carry the other level's values.
  const auto reader = [&](int level) {
    for (int i = 0; i < 100; ++i) {
      const auto values = readDpiLevel(lib, path, level);
      if (!values || values->x != level) ++mismatches;
    }
  };
  std::thread first(reader, 1);
  std::thread second(reader, 2);
  first.join();
  second.join();
  EXPECT_EQ(mismatches.load(), 0);
}

// A backend whose access lock another process holds for the next `busy`
// attempts that this process makes without holding it; counts the holds.
class SharedLockBackend final : public emu::EmulatorBackend {
 public:
  // Number of upcoming refused attempts; it is counted down only while this process holds nothing.
  int busy = 0;
  int attempts = 0;
  // Number of holds alive, shared with each Hold so that its destructor can count it down.
  std::shared_ptr<int> live = std::make_shared<int>(0);

  hid::AccessAttempt tryLockAccess(const std::string&) override {
    ++attempts;
    // This process's own holds are never refused.
    if (*live == 0 && busy > 0) {
      --busy;
      return {nullptr, true};
    }
    struct Hold final : hid::AccessLock {
      explicit Hold(std::shared_ptr<int> count) : count_(std::move(count)) { ++*count_; }
      ~Hold() override { --*count_; }
      std::shared_ptr<int> count_;
    };
    return {std::make_unique<Hold>(live), false};
  }
};

TEST(Transport, ABusyMouseIsWaitedForInPausesUntilTheWaitGivesUp) {
  struct Case {
    int busy;
    int giveUpAtMs;  // the wait function stops at this much waiting; -1: never
    bool sent;
    std::vector<int> waits;  // the waited times the wait function saw
    int pauses;              // kAccessPollMs pauses before the exchange
  };
  // Each refusal adds 20 ms to the waited time, as the waits show. With give-up at 40, the third
  // call says stop, so only two pauses came first. Give-up at 0 stops at the first call, with no
  // pause.
  const Case cases[] = {
      {0, -1, true, {}, 0},
      {3, -1, true, {0, 20, 40}, 3},
      {3, 40, false, {0, 20, 40}, 2},
      {5, 0, false, {0}, 0},
  };
  for (const Case& c : cases) {
    SharedLockBackend backend;
    auto mouse = emu::EmulatedMouse::create({}, 0);
    backend.addMouse(mouse);
    RecordingPacer pacer;
    gmlib lib(backend, pacer, false);
    std::vector<int> waits;
    lib.setAccessWait([&](int waitedMs) {
      waits.push_back(waitedMs);
      return c.giveUpAtMs < 0 || waitedMs < c.giveUpAtMs;
    });
    backend.busy = c.busy;
    Report request = request::readTag().bytes, reply{};
    EXPECT_EQ(lib.sendCommand(mouse->vendorPath(), request, reply, 0), c.sent) << c.busy;
    EXPECT_EQ(waits, c.waits) << c.busy;
    EXPECT_EQ(mouse->requestCount(), c.sent ? 1 : 0) << c.busy;
    // The pauses before the exchange are the waits, kAccessPollMs each.
    auto pauses = pacer.pausesMs();
    // Only the first c.pauses pauses are compared; when the command went out, the exchange's own
    // pauses follow them.
    ASSERT_GE(pauses.size(), static_cast<std::size_t>(c.pauses));
    pauses.resize(static_cast<std::size_t>(c.pauses));
    EXPECT_EQ(pauses, std::vector<int>(pauses.size(), kAccessPollMs)) << c.busy;
    if (!c.sent) {
      EXPECT_EQ(pacer.pausesMs().size(), static_cast<std::size_t>(c.pauses));
    }
    EXPECT_EQ(*backend.live, 0) << "a hold outlived its exchange";
  }
}

TEST(Transport, ASequenceHoldsTheSharedLockOnceForAllItsExchanges) {
  SharedLockBackend backend;
  auto mouse = emu::EmulatedMouse::create({}, 0);
  backend.addMouse(mouse);
  RecordingPacer pacer;
  gmlib lib(backend, pacer, false);
  const auto path = mouse->vendorPath();
  {
    // access keeps the lock for the whole scope, and refusals apply only when no hold is alive, so
    // the 1000 set next never bite.
    const auto access = lib.access(path);
    ASSERT_TRUE(access);
    EXPECT_EQ(*backend.live, 1);
    // Another process now wants the mouse: the holder's exchanges go on.
    backend.busy = 1000;
    EXPECT_TRUE(readTag(lib, path).has_value());
    EXPECT_TRUE(readTag(lib, path).has_value());
  }
  EXPECT_EQ(*backend.live, 0);
  // Given up: no hold, and nothing reaches the mouse.
  lib.setAccessWait([](int) { return false; });
  mouse->clearTrace();
  // With 1000 refusals pending and the wait giving up at once, no hold is taken and readTag sends
  // nothing.
  EXPECT_EQ(lib.holdAcrossProcesses(path), nullptr);
  EXPECT_FALSE(readTag(lib, path).has_value());
  EXPECT_TRUE(mouse->trace().empty());
  backend.busy = 0;
  // With no refusals left, the hold succeeds and stays counted while held lives.
  const auto held = lib.holdAcrossProcesses(path);
  EXPECT_NE(held, nullptr);
  EXPECT_EQ(*backend.live, 1);
}

}  // namespace
}  // namespace vexmo::device
