/*
 * Unit tests for EmulatedMouse behind an EmulatorBackend: the interfaces it lists, its 9-byte
 * vendor feature-report protocol, injected faults, plug events and traffic from two threads. A
 * request's byte 1 picks a command group, and byte 2 picks the operation. Bytes 3 and 4 give a
 * little-endian address, and the reply's byte 1 is a status: 0x42 or 0x41 after a completed
 * request. Most tests send through exchange(), which opens the vendor path, sets the request and
 * reads the reply back. They then check the reply or read memory directly with peek().
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "emulator/emulator_backend.h"

namespace vexmo::emu {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Sends one request on the vendor interface and reads the reply.
Bytes exchange(EmulatorBackend& backend, const std::string& path, Bytes request) {
  // Pads short requests with zeros, so callers can leave out trailing bytes.
  request.resize(9);
  // A fresh handle for every exchange, so no state from earlier handles carries over.
  hid::OpenInterface device(backend, path);
  EXPECT_TRUE(device);
  EXPECT_TRUE(backend.setFeature(device.handle(), request));
  Bytes reply(9);
  EXPECT_TRUE(backend.getFeature(device.handle(), reply));
  return reply;
}

TEST(EmulatedMouse, PresentsFourInterfaces) {
  EmulatorBackend backend;
  MouseConfig config;
  config.usagePage = 0xFF03;
  config.serial = "abc";
  auto mouse = EmulatedMouse::create(config);
  backend.addMouse(mouse);
  const auto list = backend.enumerate();
  ASSERT_EQ(list.size(), 4u);
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_NE(list[i].path.find(kInterfaceSuffixes[i]), std::string::npos) << list[i].path;
    EXPECT_NE(list[i].path.find("abc"), std::string::npos);
    EXPECT_EQ(list[i].vendorId, kMouseVendorId);
    EXPECT_EQ(list[i].productId, kMouseProductId);
    // Only the vendor interface has feature reports, 9 bytes long. The other three report a length
    // of 0.
    EXPECT_EQ(list[i].featureReportLength, i == kVendorInterface ? 9 : 0);
  }
  EXPECT_EQ(list[kVendorInterface].usagePage, 0xFF03);
  EXPECT_EQ(list[kVendorInterface].usage, 1);
  EXPECT_EQ(list[kVendorInterface].path, mouse->vendorPath());

  hid::OpenInterface device(backend, mouse->vendorPath());
  const auto identity = backend.indexedString(device.handle(), 120);
  EXPECT_EQ(identity, (Bytes{'V', '4', 60, 8, 1, 100, 0, 56}));
  // A default mouse has no string at index 199. The productString fault below makes one appear.
  EXPECT_FALSE(backend.indexedString(device.handle(), 199));
}

TEST(EmulatedMouse, MemoryMirrorsAcrossTheAddressSpace) {
  for (int size : {0x2000, 0x5000, 0x6000, 0x8000}) {
    EmulatorBackend backend;
    MouseConfig config;
    config.memorySize = size;
    auto mouse = EmulatedMouse::create(config);
    backend.addMouse(mouse);
    const auto path = mouse->vendorPath();
    // Writes 0xAB, 0xCD from address 0xFFFE. The status 0x42 marks the write as done.
    EXPECT_EQ(exchange(backend, path, {0, 0x02, 0x02, 0xFE, 0xFF, 0, 0xAB, 0xCD, 0x12})[1], 0x42);
    // Read across the end of the address space: wraps to 0x0000. The value
    // written near 0xFFFF reappears at the memory size minus the same distance.
    EXPECT_EQ(exchange(backend, path, {0, 0x02, 0x00, 0xFD, 0xFF, 0, 0, 0, 0x12}),
              (Bytes{0, 0x42, 0xFF, 0xAB, 0xCD, 0xFF, 0xFF, 0xFF, 0xFF}));
    // With size 0x5000, 0xFFFE sits 2 below 0x10000, so it lands at 0x4FFE.
    EXPECT_EQ(mouse->peek(size - 2), 0xAB);
    const std::uint32_t low = size - 2;
    EXPECT_EQ(
        exchange(backend, path, {0, 0x02, 0x00, std::uint8_t(low), std::uint8_t(low >> 8)})[2],
        0xAB)
        << size;
    EXPECT_EQ(mouse->memory().size(), static_cast<std::size_t>(size));
  }
}

TEST(EmulatedMouse, BlockWritesAndRegisters) {
  EmulatorBackend backend;
  auto mouse = EmulatedMouse::create({});
  backend.addMouse(mouse);
  const auto path = mouse->vendorPath();
  // The first two requests carry bytes 1 to 12. The third names 0x0900 in bytes 3–4 and 8 in byte
  // 6, so only bytes 1 to 8 land from 0x0900: 0x0907 holds 8 and 0x0908 stays 0xFF.
  exchange(backend, path, {0, 0x02, 0x03, 1, 2, 3, 4, 5, 6});
  exchange(backend, path, {0, 0x02, 0x05, 7, 8, 9, 10, 11, 12});
  exchange(backend, path, {0, 0x02, 0x04, 0x00, 0x09, 0, 8, 0, 0x12});
  EXPECT_EQ(mouse->peek(0x0907), 8);
  EXPECT_EQ(mouse->peek(0x0908), 0xFF);

  // Opcode 0x85 is the write form of the read 0x05. The values written at register bytes 2, 3 come
  // back in reply bytes 2 to 4 with status 0x41.
  exchange(backend, path, {0, 0x01, 0x85, 2, 3, 0x80, 0x2A, 0xFF, 0x12});
  EXPECT_EQ(exchange(backend, path, {0, 0x01, 0x05, 2, 3}),
            (Bytes{0, 0x41, 0x80, 0x2A, 0xFF, 0, 0, 0, 0}));
  // Each request of group 0x01 with opcode 0x02 adds one to commitCount().
  exchange(backend, path, {0, 0x01, 0x02, 0, 0, 0, 0, 0, 0x12});
  EXPECT_EQ(mouse->commitCount(), 1);
  // Group 0x00 opcode 0x02 sets the tag from byte 3. Opcode 0x00 reports it back in reply byte 7.
  exchange(backend, path, {0, 0x00, 0x02, 0x33, 0, 0, 0, 0, 0x12});
  EXPECT_EQ(exchange(backend, path, {0, 0x00, 0x00, 0, 0, 0, 0, 0, 0x12})[7], 0x33);
  EXPECT_EQ(mouse->tag(), 0x33);
}

// One injected fault and what the request numbered `request` should see.
struct FaultCase {
  const char* name;
  MouseFaults faults;
  int request;  // which request (1-based) to look at
  bool sendOk;
  std::uint8_t status;  // byte 1 of the read after it (0xEE: the read fails)
};

// Captureless lambdas convert to this function pointer, so each table row changes one field of a
// default MouseFaults.
MouseFaults faults(void (*set)(MouseFaults&)) {
  MouseFaults f;
  set(f);
  return f;
}

TEST(EmulatedMouse, Faults) {
  // Example rows: with initialBusy = 1, the first read shows 0x80 where a normal mouse gives 0x42.
  // With loseAt = 2, the second send succeeds but its reply status is 0x00, and the third request
  // is answered normally again.
  const FaultCase cases[] = {
      {"none", {}, 1, true, 0x42},
      {"initialBusy", faults([](auto& f) { f.initialBusy = 1; }), 1, true, 0x80},
      {"busyPolls", faults([](auto& f) { f.busyPolls = 1; }), 1, true, 0x80},
      {"neverReady", faults([](auto& f) { f.neverReady = true; }), 1, true, 0x00},
      {"failFrom", faults([](auto& f) { f.failFrom = 2; }), 2, false, 0xEE},
      {"beforeFail", faults([](auto& f) { f.failFrom = 2; }), 1, true, 0x42},
      {"unplugAt", faults([](auto& f) { f.unplugAt = 2; }), 2, false, 0xEE},
      {"loseAt", faults([](auto& f) { f.loseAt = 2; }), 2, true, 0x00},
      {"afterLoss", faults([](auto& f) { f.loseAt = 2; }), 3, true, 0x42},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmulatorBackend backend;
    MouseConfig config;
    config.faults = c.faults;
    auto mouse = EmulatedMouse::create(config);
    backend.addMouse(mouse);
    hid::OpenInterface device(backend, mouse->vendorPath());
    bool sent = true;
    // Fault counters count requests from 1, so the same harmless read is sent `request` times.
    // Only the last send's result is kept.
    for (int i = 1; i <= c.request; ++i) {
      sent = backend.setFeature(device.handle(), Bytes{0, 0x02, 0x00, 0, 0, 0, 0, 0, 0x12});
    }
    EXPECT_EQ(sent, c.sendOk);
    Bytes reply(9);
    const bool read = backend.getFeature(device.handle(), reply);
    // A failed read is folded into 0xEE, so one comparison covers both outcomes.
    EXPECT_EQ(read ? reply[1] : 0xEE, c.status);
  }
}

TEST(EmulatedMouse, CorruptedRepliesAndIdentify) {
  EmulatorBackend backend;
  MouseConfig config;
  config.faults.corruptFrom = 2;
  config.faults.identifyByte = 0x76;
  config.faults.productString = true;
  auto mouse = EmulatedMouse::create(config);
  backend.addMouse(mouse);
  const auto path = mouse->vendorPath();
  // Request 1 is the identify request and returns identifyByte. Corruption starts at request 2, so
  // unwritten memory, normally 0xFF, reads as 0x00.
  EXPECT_EQ(exchange(backend, path, {0, 0x09, 0x00, 0x1A})[2], 0x76);
  EXPECT_EQ(exchange(backend, path, {0, 0x02, 0x00, 0, 0})[2], 0x00) << "0xFF inverted";
  hid::OpenInterface device(backend, path);
  EXPECT_EQ(backend.indexedString(device.handle(), 199), (Bytes{'Q', 'Z', '-', '1'}));
}

TEST(EmulatorBackend, PlugUnplugAndInput) {
  EmulatorBackend backend;
  std::vector<hid::Event> events;
  backend.setEventSink([&](const hid::Event& e) { events.push_back(e); });
  MouseConfig config;
  config.faults.unplugAt = 1;
  auto mouse = EmulatedMouse::create(config);
  backend.addMouse(mouse);
  // Adding a mouse sends one Arrival for each of its four interfaces.
  ASSERT_EQ(events.size(), 4u);
  for (const auto& e : events) EXPECT_EQ(e.kind, hid::Event::Kind::Arrival);

  mouse->userTilt(-3);
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[4].kind, hid::Event::Kind::Input);
  EXPECT_EQ(events[4].path, mouse->vendorPath());
  // The tilt of -3 shows up as 0xFD, its two's complement, in byte 4.
  EXPECT_EQ(events[4].report, (Bytes{0, 0x12, 0, 0x03, 0xFD, 0, 0, 0, 0}));

  // The first request unplugs the mouse: four removals, the handle is dead.
  hid::OpenInterface device(backend, mouse->vendorPath());
  // With unplugAt = 1 the very first request fails and unplugs the mouse.
  EXPECT_FALSE(backend.setFeature(device.handle(), Bytes(9)));
  ASSERT_EQ(events.size(), 9u);
  for (int i = 5; i < 9; ++i) EXPECT_EQ(events[i].kind, hid::Event::Kind::Removal);
  EXPECT_TRUE(backend.enumerate().empty());
  EXPECT_FALSE(backend.capabilities(device.handle()));
  EXPECT_FALSE(backend.injectInput(mouse->vendorPath(), Bytes(9)));

  backend.plugMouse(mouse);
  EXPECT_EQ(backend.enumerate().size(), 4u);
  EXPECT_FALSE(backend.capabilities(device.handle())) << "old handles stay dead";
  EXPECT_EQ(backend.mice().size(), 1u);
  std::string error;
  // An unknown path gives kInvalidHandle and fills the error.
  EXPECT_EQ(backend.open("nothing", &error), hid::kInvalidHandle);
  EXPECT_FALSE(error.empty());
}

TEST(EmulatorBackend, ConcurrentTrafficAndHotPlug) {
  EmulatorBackend backend;
  std::atomic<int> events{0};
  backend.setEventSink([&](const hid::Event&) { ++events; });
  auto first = EmulatedMouse::create({}, 0);
  auto second = EmulatedMouse::create({}, 1);
  backend.addMouse(first);
  backend.addMouse(second);
  std::thread traffic([&] {
    for (int i = 0; i < 200; ++i) {
      hid::OpenInterface device(backend, first->vendorPath());
      Bytes reply(9);
      // Opcode 0x01 writes the single byte in position 6 to address 0x0000. The last pass writes
      // 199, which the final peek checks.
      backend.setFeature(device.handle(), Bytes{0, 0x02, 0x01, 0, 0, 0, std::uint8_t(i), 0, 0x12});
      backend.getFeature(device.handle(), reply);
      first->userSwitchProfile(i);
    }
  });
  for (int i = 0; i < 50; ++i) {
    // Hot-plugs the second mouse while the first mouse is busy on the other thread.
    backend.unplugMouse(second);
    backend.plugMouse(second);
    backend.enumerate();
  }
  traffic.join();
  EXPECT_EQ(first->peek(0), 199);
  // 8 Arrivals from the two adds, 8 events for each of the 50 unplug and plug cycles (4 Removals,
  // 4 Arrivals), and one input event for each of the 200 profile switches.
  EXPECT_EQ(events.load(), 8 + 50 * 8 + 200);
}

}  // namespace
}  // namespace vexmo::emu
