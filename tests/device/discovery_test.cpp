/*
 * Tests how the library discovers mice at construction and what it keeps about each one: the
 * listed devices and their order, lookups by path, DPI limits, removal, and the memory probe that
 * gives a mouse an id and finds its memory size. Each test builds a rig of emulated mice, some
 * with injected faults, and checks the library's answers together with the requests and pauses it
 * sent.
 */
#include <gtest/gtest.h>

#include "device/commands.h"
#include "device/rig.h"

namespace vexmo::device {
namespace {

using testing::Rig;

// Builds a fault-free config; maxDpiSteps defaults to 56.
emu::MouseConfig mouseConfig(int family, int firmware, int sensorClass, int maxDpiSteps = 56) {
  emu::MouseConfig config;
  config.family = family;
  config.firmware = firmware;
  config.sensorClass = sensorClass;
  config.maxDpiSteps = maxDpiSteps;
  return config;
}

TEST(Discovery, ListsTheIdentifiedVendorInterfacesInOrder) {
  Rig rig;
  auto first = rig.addMouse(mouseConfig(8, 60, 1));
  emu::MouseConfig other = mouseConfig(9, 47, 0, 80);
  other.dpiStep = 90;
  other.faults.identifyByte = 0x76;
  auto second = rig.addMouse(other);
  // The last three mice answer identify wrongly, report a 65-byte feature length, or corrupt their
  // replies, and none of them is listed.
  emu::MouseConfig wrongAnswer;
  wrongAnswer.faults.identifyByte = 0x16;
  rig.addMouse(wrongAnswer);
  emu::MouseConfig wrongLength;
  wrongLength.faults.featureLength = 65;
  rig.addMouse(wrongLength);
  emu::MouseConfig garbled;
  garbled.faults.corruptFrom = 1;
  rig.addMouse(garbled);
  auto lib = rig.makeLib();

  const auto devices = lib->devices();
  ASSERT_EQ(devices.size(), 2u);
  // The first mouse's unset dpiStep is listed as 100.
  EXPECT_EQ(devices[0], (_DEVICE_{first->vendorPath(), 1, 8, 100, 60, 0, 56}));
  EXPECT_EQ(devices[1], (_DEVICE_{second->vendorPath(), 0, 9, 90, 47, 0, 80}));
  EXPECT_EQ(lib->devicePathAt(1), second->vendorPath());
  // An index past the end gives an empty path, and an unknown path gives 0 for both family and
  // firmware.
  EXPECT_EQ(lib->devicePathAt(2), "");
  EXPECT_EQ(lib->deviceFamily(second->vendorPath()), 9);
  EXPECT_EQ(lib->deviceFirmware(first->vendorPath()), 60);
  EXPECT_EQ(lib->deviceFamily("elsewhere"), 0);
  EXPECT_EQ(lib->deviceFirmware("elsewhere"), 0);
}

TEST(Discovery, ProductStringGetsThePreambleBeforeTheIdentity) {
  Rig rig;
  emu::MouseConfig listed;
  listed.faults.productString = true;
  auto qz = rig.addMouse(listed);
  emu::MouseConfig unlisted = listed;
  unlisted.faults.identifyByte = 0x00;
  auto qzUnlisted = rig.addMouse(unlisted);
  auto plain = rig.addMouse();
  {
    // The library is built directly rather than through makeLib, so the discovery requests stay in
    // the mice's traces.
    gmlib lib(rig.backend, rig.pacer);
    EXPECT_EQ(lib.deviceCount(), 2u);
  }
  for (const auto& mouse : {qz, qzUnlisted}) {
    const auto requests = mouse->requests();
    ASSERT_EQ(requests.size(), 2u);
    // A mouse with the product-string fault gets one preamble request before identify, whether or
    // not it is then listed. The plain mouse gets identify alone.
    EXPECT_EQ(requests[0], (std::vector<std::uint8_t>{0, 0x08, 0x01, 0x00, 0, 0, 0, 0, 0}));
    EXPECT_EQ(requests[1][1], kCmdIdentify);
  }
  EXPECT_EQ(plain->preambleCount(), 0);
  EXPECT_EQ(plain->requests().size(), 1u);
}

struct LimitsCase {
  int family, firmware, sensorClass, maxDpiSteps, expected;
};

TEST(Discovery, DeviceLimits) {
  const LimitsCase cases[] = {
      {8, 60, 0, 80, 32}, {9, 46, 0, 80, 32}, {9, 46, 1, 80, 80}, {9, 45, 1, 80, 63},
      {8, 60, 1, 80, 63}, {9, 46, 2, 70, 70}, {8, 60, 2, 80, 56},
  };
  for (const auto& c : cases) {
    Rig rig;
    auto config = mouseConfig(c.family, c.firmware, c.sensorClass, c.maxDpiSteps);
    config.dpiStep = 50;
    auto mouse = rig.addMouse(config);
    auto lib = rig.makeLib();
    const auto limits = lib->deviceLimits(mouse->vendorPath());
    ASSERT_TRUE(limits);
    EXPECT_EQ(limits->maxSteps, c.expected)
        << c.family << " " << c.firmware << " " << c.sensorClass;
    EXPECT_EQ(limits->dpiStep, 50);
    EXPECT_EQ(limits->sensorClass, c.sensorClass);
    // Angle snap is set only for sensor class 1.
    EXPECT_EQ(limits->angleSnap, c.sensorClass == 1);
    EXPECT_FALSE(lib->deviceLimits("elsewhere"));
  }
}

TEST(Discovery, RemoveDeviceIgnoresCase) {
  Rig rig;
  auto first = rig.addMouse();
  auto second = rig.addMouse();
  auto lib = rig.makeLib();
  std::string upper = second->vendorPath();
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The match ignores case. A second removal finds nothing, and the first mouse stays at index 0.
  EXPECT_TRUE(lib->removeDevice(upper));
  EXPECT_FALSE(lib->removeDevice(upper));
  ASSERT_EQ(lib->deviceCount(), 1u);
  EXPECT_EQ(lib->devicePathAt(0), first->vendorPath());
}

class Probe : public ::testing::TestWithParam<int> {};

TEST_P(Probe, FindsTheMemorySizeByTheMirroredId) {
  Rig rig;
  emu::MouseConfig config;
  config.memorySize = GetParam();
  config.deviceId = 0xBEEF;
  auto mouse = rig.addMouse(config);
  auto lib = rig.makeLib();
  // For each size from 0x2000 to 0x8000, the probe returns the id already in memory and records
  // that size on the device.
  EXPECT_EQ(lib->probeMemory(mouse->vendorPath()), 0xBEEF);
  EXPECT_EQ(lib->devices()[0].memorySize, GetParam());
  // Only reads: the id is there already.
  for (const auto& r : mouse->requests()) EXPECT_EQ(r[2], kMemRead);
}

INSTANTIATE_TEST_SUITE_P(Discovery, Probe,
                         ::testing::Values(0x2000, 0x3000, 0x4000, 0x5000, 0x6000, 0x7000, 0x8000));

TEST(Discovery, UntouchedMouseGetsAnIdOnce) {
  Rig rig;
  emu::MouseConfig config;
  config.memorySize = 0x6000;
  auto mouse = rig.addMouse(config);
  auto lib = rig.makeLib();
  const auto id = lib->probeMemory(mouse->vendorPath());
  ASSERT_TRUE(id);
  // A mouse with no id gets one written little-endian at 0xFFFC and 0xFFFD, with 0x12 at 0xFFFE.
  EXPECT_EQ(mouse->peek(0xFFFC), *id & 0xFF);
  EXPECT_EQ(mouse->peek(0xFFFD), *id >> 8);
  EXPECT_EQ(mouse->peek(0xFFFE), 0x12);
  const auto requests = mouse->requests();
  ASSERT_GE(requests.size(), 3u);
  EXPECT_EQ(requests[1][2], kMemWriteWord);
  EXPECT_EQ(requests[2], (std::vector<std::uint8_t>{0, 0x02, 0x01, 0xFE, 0xFF, 0, 0x12, 0, 0x12}));
  const auto pauses = rig.pacer.pausesMs();
  ASSERT_GE(pauses.size(), 10u);
  EXPECT_EQ(std::vector<int>(pauses.begin(), pauses.begin() + 10),
            (std::vector<int>{1, 1, 1, 1, 1, 2, 1, 1, 1, 10}));
  EXPECT_EQ(lib->devices()[0].memorySize, 0x6000);
  EXPECT_EQ(lib->probeMemory(mouse->vendorPath()), id) << "the same id from then on";
}

TEST(Discovery, ProbeFailures) {
  Rig rig;
  emu::MouseConfig config;
  config.memorySize = 0x8000;
  config.deviceId = 0x1234;
  auto mouse = rig.addMouse(config);
  auto lib = rig.makeLib();
  ASSERT_EQ(lib->probeMemory(mouse->vendorPath()), 0x1234);
  ASSERT_EQ(lib->devices()[0].memorySize, 0x8000);

  // The first read fails: no id, nothing written, the entry unchanged.
  emu::MouseFaults faults;
  // failFrom counts requests, so one past the current count makes the very next request fail.
  faults.failFrom = mouse->requestCount() + 1;
  mouse->setFaults(faults);
  mouse->clearTrace();
  EXPECT_FALSE(lib->probeMemory(mouse->vendorPath()));
  EXPECT_EQ(mouse->requests().size(), 1u);
  EXPECT_EQ(mouse->peek(0xFFFC), 0x34);
  EXPECT_EQ(lib->devices()[0].memorySize, 0x8000);

  // The id reads, but no mirror does: taken for 8 KB.
  faults.failFrom = mouse->requestCount() + 2;
  mouse->setFaults(faults);
  EXPECT_EQ(lib->probeMemory(mouse->vendorPath()), 0x1234);
  EXPECT_EQ(lib->devices()[0].memorySize, 0x2000);
}

}  // namespace
}  // namespace vexmo::device
