/*
 * Tests HidrawBackend in two settings. HidrawSysfs writes a fake sysfs tree with descriptors from
 * tests/data/hid and checks enumeration, open errors, access locks and rescan, with no device
 * files or only empty ones. HidrawThroughFuse mounts FuseHidraw over the emulator's mouse so that
 * open, ioctls, reads and sysfs all come from live nodes, and it skips when /dev/fuse is not
 * usable. udev monitoring is off everywhere, so arrivals and removals are seen only through
 * rescan().
 */
#include "platform/hid/hidraw_backend.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "emulator/emulator_backend.h"
#include "platform/event_collector.h"
#include "platform/fuse_hidraw.h"
#include "platform/hid_test_data.h"
#include "platform/temp_dir.h"

namespace vexmo::hid {
namespace {

namespace fs = std::filesystem;
using test::EventCollector;
using test::TempDir;

// A fake sysfs: hidraw nodes with descriptors from tests/data/hid.
class FakeSysfs {
 public:
  explicit FakeSysfs(const TempDir& dir) : root_(dir.path() / "sys") {}

  // A node of a USB interface ("1-4:1.1") or, with an empty interface, of another bus.
  void add(const std::string& node, const std::string& usbInterface, const std::string& hidId,
           const std::vector<std::uint8_t>& descriptor) {
    // "1-4.2:1.0" places the node under devices/usb3/1-4.2/1-4.2:1.0; an empty interface uses a
    // non-USB parent.
    const fs::path parent = usbInterface.empty()
                                ? root_ / "devices/platform/i2c-1"
                                : root_ / "devices/usb3" /
                                      usbInterface.substr(0, usbInterface.find(':')) / usbInterface;
    // "3F5A:0098" gives the directory "0003:3F5A:0098.0098"'s form, "0003:3F5A:0098.0001", while
    // uevent pads each id to eight digits.
    const fs::path hidDir =
        parent / ("0003:" + hidId.substr(0, 4) + ":" + hidId.substr(5) + ".0001");
    fs::create_directories(hidDir);
    std::ofstream(hidDir / "uevent") << "HID_ID=0003:0000" << hidId.substr(0, 4) << ":0000"
                                     << hidId.substr(5) << "\nHID_NAME=Test\n";
    std::ofstream(hidDir / "report_descriptor", std::ios::binary)
        .write(reinterpret_cast<const char*>(descriptor.data()),
               static_cast<std::streamsize>(descriptor.size()));
    fs::create_directories(root_ / "class/hidraw" / node);
    fs::create_directory_symlink(hidDir, root_ / "class/hidraw" / node / "device");
  }
  void remove(const std::string& node) { fs::remove_all(root_ / "class/hidraw" / node); }
  std::string root() const { return root_.string(); }

 private:
  fs::path root_;
};

HidrawOptions optionsFor(const std::string& sys, const std::string& dev) {
  HidrawOptions o;
  o.sysRoot = sys;
  o.devRoot = dev;
  o.udevMonitor = false;
  return o;
}

class HidrawSysfs : public ::testing::Test {
 protected:
  void SetUp() override {
    // A node on a non-USB bus with a descriptor that cannot be parsed; it is still listed, with
    // zero usages and lengths, as the last entry expected below.
    sysfs_.add("hidraw10", "", "04F3:0C00", {0x09, 0x01});  // unreadable descriptor
    sysfs_.add("hidraw2", "1-2:1.0", "046A:0011", test::readHexFile("keyboard_consumer.hex"));
    sysfs_.add("hidraw0", "1-4.2:1.0", "3F5A:0098", test::readHexFile("gaming_mouse_if0.hex"));
    sysfs_.add("hidraw1", "1-4.2:1.1", "3F5A:0098", test::readHexFile("gaming_mouse_if1.hex"));
  }
  TempDir dir_;
  FakeSysfs sysfs_{dir_};
};

TEST_F(HidrawSysfs, ListsOneInterfaceForEachTopLevelCollection) {
  HidrawBackend backend(optionsFor(sysfs_.root(), dir_ / "dev"));
  // The order follows node numbers (hidraw0, 1, 2, then 10). A single-collection interface has no
  // "&col" part, and paths are built from the USB location, not the node name.
  const std::vector<InterfaceInfo> expected{
      {"hidraw#vid_3f5a&pid_0098&mi_00#1-4.2", 0x3F5A, 0x0098, 0x01, 0x02, 0, 8},
      {"hidraw#vid_3f5a&pid_0098&mi_01&col01#1-4.2", 0x3F5A, 0x0098, 0x0C, 0x01, 0, 3},
      {"hidraw#vid_3f5a&pid_0098&mi_01&col02#1-4.2", 0x3F5A, 0x0098, 0xFF12, 0x01, 9, 8},
      {"hidraw#vid_3f5a&pid_0098&mi_01&col03#1-4.2", 0x3F5A, 0x0098, 0xFF03, 0x01, 0, 8},
      {"hidraw#vid_046a&pid_0011&mi_00&col01#1-2", 0x046A, 0x0011, 0x01, 0x06, 0, 9},
      {"hidraw#vid_046a&pid_0011&mi_00&col02#1-2", 0x046A, 0x0011, 0x0C, 0x01, 0, 3},
      {"hidraw#vid_04f3&pid_0c00#0003:04f3:0c00.0001", 0x04F3, 0x0C00, 0, 0, 0, 0},
  };
  EXPECT_EQ(backend.enumerate(), expected);
}

TEST_F(HidrawSysfs, OpenFailureNamesTheDeviceNode) {
  HidrawBackend backend(optionsFor(sysfs_.root(), dir_ / "dev"));
  std::string error;
  // No device files exist under dev, so opening fails, and the message names the node's device
  // file.
  EXPECT_EQ(backend.open("hidraw#vid_3f5a&pid_0098&mi_00#1-4.2", &error), kInvalidHandle);
  EXPECT_NE(error.find(dir_ / "dev/hidraw0"), std::string::npos) << error;
  EXPECT_EQ(backend.open("hidraw#nothing", &error), kInvalidHandle);
  EXPECT_NE(error.find("hidraw#nothing"), std::string::npos) << error;
}

// Two backends stand for two processes: the access lock is the node's, shared
// by every collection of the node and by nothing else.
TEST_F(HidrawSysfs, TheAccessLockIsAnFlockOnTheNode) {
  const fs::path dev = dir_.path() / "dev";
  fs::create_directories(dev);
  // Empty regular files are enough to take the lock, because the lock is held on the node file
  // itself.
  for (const char* node : {"hidraw0", "hidraw1"}) std::ofstream(dev / node) << "";
  HidrawBackend first(optionsFor(sysfs_.root(), dir_ / "dev"));
  HidrawBackend second(optionsFor(sysfs_.root(), dir_ / "dev"));
  const std::string vendor = "hidraw#vid_3f5a&pid_0098&mi_01&col02#1-4.2";
  const std::string consumer = "hidraw#vid_3f5a&pid_0098&mi_01&col01#1-4.2";
  const std::string mouse = "hidraw#vid_3f5a&pid_0098&mi_00#1-4.2";

  auto held = first.tryLockAccess(vendor);
  ASSERT_TRUE(held.hold);
  auto again = first.tryLockAccess(consumer);  // the same node, the same process
  EXPECT_TRUE(again.hold);
  for (const std::string& path : {vendor, consumer}) {
    const auto other = second.tryLockAccess(path);
    EXPECT_FALSE(other.hold) << path;
    EXPECT_TRUE(other.busy) << path;
  }
  EXPECT_TRUE(second.tryLockAccess(mouse).hold);  // another node
  held.hold.reset();
  // Two holds of the first backend share the node's lock; it is free for the second backend only
  // once both are released.
  EXPECT_TRUE(second.tryLockAccess(vendor).busy);  // one hold is left
  again.hold.reset();
  EXPECT_TRUE(second.tryLockAccess(vendor).hold);
  // No such interface: nothing to lock, and no one to wait for.
  const auto none = first.tryLockAccess("hidraw#nothing");
  EXPECT_FALSE(none.hold);
  EXPECT_FALSE(none.busy);
}

TEST_F(HidrawSysfs, RescanReportsArrivalsAndRemovalsOfEveryCollection) {
  EventCollector events;  // outlives the backend that feeds it
  HidrawBackend backend(optionsFor(sysfs_.root(), dir_ / "dev"));
  backend.setEventSink(events.sink());
  sysfs_.remove("hidraw1");
  backend.rescan();
  // The same USB interface under a new node name yields the same three paths, so the arrivals
  // match the removals one for one.
  sysfs_.add("hidraw5", "1-4.2:1.1", "3F5A:0098", test::readHexFile("gaming_mouse_if1.hex"));
  backend.rescan();
  std::vector<Event> expected;
  for (auto kind : {Event::Kind::Removal, Event::Kind::Arrival}) {
    for (const char* col : {"col01", "col02", "col03"}) {
      expected.push_back(
          {kind, std::string("hidraw#vid_3f5a&pid_0098&mi_01&") + col + "#1-4.2", {}});
    }
  }
  EXPECT_EQ(events.waitFor(6), expected);
}

// The emulator's mouse served as hidraw nodes through FUSE.
class HidrawThroughFuse : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
      GTEST_SKIP() << "/dev/fuse is missing or not usable here: the hidraw rig cannot mount";
    }
    std::string error;
    emulator_ = emu::createEmulatorBackend("", &error);
    ASSERT_TRUE(emulator_) << error;
    rig_ = std::make_unique<test::FuseHidraw>(*emulator_, dir_ / "sys", dir_ / "dev");
    ASSERT_TRUE(rig_->start(&error)) << error;
    HidrawOptions options = optionsFor(dir_ / "sys", dir_ / "dev");
    // Strings are taken from the emulator's vendor interface instead of the USB device; each call
    // records the location the backend derived from sysfs.
    options.stringReader = [this](const UsbLocation& where, int index) {
      strings_.push_back(where);
      OpenInterface iface(*emulator_, mouse().vendorPath());
      return emulator_->indexedString(iface.handle(), index);
    };
    hidraw_ = std::make_unique<HidrawBackend>(options);
  }
  void TearDown() override {
    // The backend is reset first so its handles are closed while the rig is still mounted.
    hidraw_.reset();
    rig_.reset();
  }
  emu::EmulatedMouse& mouse() { return *emulator_->mice().at(0); }
  std::string hidrawPath(const std::string& suffix) {
    return "hidraw#vid_3f5a&pid_0098&" + suffix + "#1-1";
  }

  TempDir dir_;
  EventCollector events_;  // outlives the backends that feed it
  std::unique_ptr<emu::EmulatorBackend> emulator_;
  std::unique_ptr<test::FuseHidraw> rig_;
  std::unique_ptr<HidrawBackend> hidraw_;
  std::vector<UsbLocation> strings_;
};

TEST_F(HidrawThroughFuse, EnumeratesWhatTheMouseHasWithClassifiablePaths) {
  const auto fromEmulator = emulator_->enumerate();
  const auto fromHidraw = hidraw_->enumerate();
  ASSERT_EQ(fromHidraw.size(), fromEmulator.size());
  for (std::size_t i = 0; i < fromHidraw.size(); ++i) {
    InterfaceInfo expected = fromEmulator[i];
    expected.path = hidrawPath(emu::kInterfaceSuffixes[i]);
    EXPECT_EQ(fromHidraw[i], expected);
  }
}

TEST_F(HidrawThroughFuse, FeatureReportsAndStringsReachTheMouse) {
  OpenInterface iface(*hidraw_, hidrawPath("mi_01&col02"));
  ASSERT_TRUE(iface);
  // 9 is the synthesised descriptor's 8-byte feature field plus the report id byte.
  EXPECT_EQ(hidraw_->capabilities(iface.handle())->featureReportLength, 9);
  mouse().clearTrace();
  // readMemory at 0xFFFC, then poll for the ready reply.
  const std::array<std::uint8_t, 9> request{0, 0x02, 0x00, 0xFC, 0xFF, 0, 0, 0, 0x12};
  ASSERT_TRUE(hidraw_->setFeature(iface.handle(), request));
  EXPECT_EQ(mouse().requests(),
            (std::vector<std::vector<std::uint8_t>>{{request.begin(), request.end()}}));
  std::array<std::uint8_t, 9> reply{};
  // Polls at most 50 times until bit 0x40 of byte 1 is set. Byte 0 is reset to 0 each time, so the
  // rig routes the get to the first collection of the node that has feature reports.
  for (int poll = 0; poll < 50 && !(reply[1] & 0x40); ++poll) {
    reply[0] = 0;
    ASSERT_TRUE(hidraw_->getFeature(iface.handle(), reply));
  }
  EXPECT_EQ(reply[1] & 0x40, 0x40);
  EXPECT_EQ(reply[2], 0x10);  // the low byte of the factory device id 0x5E10

  const auto identity = hidraw_->indexedString(iface.handle(), 120);
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->at(0), 'V');
  ASSERT_EQ(strings_.size(), 1u);
  // Bus 1 and address 2 come from the rig's busnum and devnum files for port 1 (port + 1), and
  // interface 1 from "mi_01".
  EXPECT_EQ(strings_[0].busNumber, 1);
  EXPECT_EQ(strings_[0].deviceAddress, 2);
  EXPECT_EQ(strings_[0].interfaceNumber, 1);
}

TEST_F(HidrawThroughFuse, MissingPermissionIsAClearMessageAndTheNodeStaysListed) {
  rig_->denyOpen(rig_->nodeOf(mouse().vendorPath()));
  std::string error;
  EXPECT_EQ(hidraw_->open(hidrawPath("mi_01&col02"), &error), kInvalidHandle);
  EXPECT_NE(error.find(dir_ / "dev/hidraw1"), std::string::npos) << error;
  EXPECT_NE(error.find("permission"), std::string::npos) << error;
  // Denial affects only open; enumeration reads sysfs, which still lists all four interfaces.
  EXPECT_EQ(hidraw_->enumerate().size(), 4u);
}

TEST_F(HidrawThroughFuse, ANodeNowHoldingAnotherDeviceIsNotOpened) {
  // sysfs lists other ids than the node answers to HIDIOCGRAWINFO.
  const fs::path uevent = fs::canonical(dir_.path() / "sys/class/hidraw/hidraw1/device") / "uevent";
  // Only the sysfs ids change, so the list still has four entries, but the ids the node reports
  // through HIDIOCGRAWINFO no longer match.
  std::ofstream(uevent) << "HID_ID=0003:00001234:00000098\n";
  const auto listed = hidraw_->enumerate();
  ASSERT_EQ(listed.size(), 4u);
  std::string error;
  EXPECT_EQ(hidraw_->open(listed[2].path, &error), kInvalidHandle);
  EXPECT_NE(error.find("is not the HID device"), std::string::npos) << error;
}

TEST_F(HidrawThroughFuse, InputReportsOfTheVendorCollectionReachTheSink) {
  EventCollector& events = events_;
  hidraw_->setEventSink(events.sink());
  mouse().userTilt(-2);
  const auto got = events.waitFor(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, Event::Kind::Input);
  EXPECT_EQ(got[0].path, hidrawPath("mi_01&col02"));
  ASSERT_GE(got[0].report.size(), 8u);
  EXPECT_EQ(got[0].report[1], 0x12);
  EXPECT_EQ(got[0].report[3], 0x03);
  // -2 as a byte is 0xFE.
  EXPECT_EQ(got[0].report[4], 0xFE);
}

TEST_F(HidrawThroughFuse, UnplugAndPlugGiveFourNoticesEach) {
  EventCollector& events = events_;
  hidraw_->setEventSink(events.sink());
  const auto m = emulator_->mice().at(0);
  // The rig keeps the class entry until every collection of a node is gone; the rescan after
  // unplugging sees all four interfaces missing.
  emulator_->unplugMouse(m);
  hidraw_->rescan();
  emulator_->plugMouse(m);
  hidraw_->rescan();
  const auto got = events.waitFor(8);
  ASSERT_EQ(got.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(got[i].kind, i < 4 ? Event::Kind::Removal : Event::Kind::Arrival);
    EXPECT_EQ(got[i].path, hidrawPath(emu::kInterfaceSuffixes[i % 4]));
  }
}

}  // namespace
}  // namespace vexmo::hid
