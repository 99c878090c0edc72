/*
 * Tests the device list model and its text helpers on emulated mice. The fixture adds mice, builds
 * the library after them, connects the model to a recording observer and feeds the backend's
 * interface events to the model. Each test then refreshes, selects, plugs, unplugs or redetects,
 * and checks what the observer saw: the entries and selected row, the timers asked for, and any
 * lost selections.
 */
#include "device/device_list.h"

#include <gtest/gtest.h>

#include <thread>

#include "device/commands.h"
#include "device/rig.h"

namespace vexmo::device {
namespace {

using namespace std::chrono_literals;
using testing::Rig;

TEST(DeviceListText, EntryTexts) {
  struct Case {
    int family, languageId;
    const char* text;
    const char* imageKey;
  };
  // Family 42 is not in the table, yet it gets family 9's text and image key; the 0x411 rows
  // expect the Japanese name.
  const Case cases[] = {
      {0, 0x409, "DO8 - Wired  Mouse (id: 0A1F) , Firmware: v7", "rv9"},
      {1, 0x411, "ZA6 - Wired  Mouse (id: 0A1F) , Firmware: v7", "za6"},
      {7, 0x409, "RA19 - Wired / Wireless Mouse (id: 0A1F) , Firmware: v7", "ra19"},
      {8, 0x409, "Vexmo Mouse ZT-50XQN\nid: 0A1F , Firmware: v7", "rv10"},
      {8, 0x411, "ヴェクスモマウスZT-50XQN\nid: 0A1F , Firmware: v7", "rv10"},
      {9, 0x409, "Vexmo Mouse ZT-40XQN\nid: 0A1F , Firmware: v7", "rv9"},
      {42, 0x411, "ヴェクスモマウスZT-40XQN\nid: 0A1F , Firmware: v7", "rv9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(deviceDisplayText(c.family, 0x0A1F, 7, c.languageId), c.text);
    EXPECT_EQ(familyImageKey(c.family), c.imageKey);
  }
  // The size is shown in K of 1024 bytes: 0x2000 is 8192 bytes, so 8K, and 0x7000 is 28672 bytes,
  // so 28K.
  EXPECT_EQ(memoryDisplayText(0x2000), " , EEPROM: 8K");
  EXPECT_EQ(memoryDisplayText(0x7000), " , EEPROM: 28K");
  EXPECT_EQ(memoryDisplayText(0), " , EEPROM: 0K");
}

TEST(DeviceListText, InterfaceTrackerCompletesOncePerSet) {
  InterfaceTracker tracker;
  EXPECT_FALSE(tracker.note("x#mi_01&col03"));
  EXPECT_FALSE(tracker.note("x#mi_01&col01"));
  EXPECT_FALSE(tracker.note("mi_00#x"));  // at the first character: not counted
  EXPECT_FALSE(tracker.note("x#mi_01&col02"));
  // Each colNN suffix after mi_01 sets bit NN, so col01, col02 and col03 give 0x0E, and mi_00 sets
  // bit 0. Completing all four bits returns true once and clears the mask.
  EXPECT_EQ(tracker.mask(), 0x0Eu);
  EXPECT_TRUE(tracker.note("x#mi_00"));
  EXPECT_EQ(tracker.mask(), 0u);
  EXPECT_FALSE(tracker.note("x#mi_00"));
}

// Keeps the last list and row and every timer request under a mutex, because refresh and redetect
// can call in from two threads.
struct Recorder final : DeviceListObserver {
  void deviceListRefreshed(const std::vector<DeviceListEntry>& list, int row) override {
    std::lock_guard guard(mutex);
    entries = list;
    selectedRow = row;
    ++refreshes;
  }
  void scheduleRefresh(std::chrono::milliseconds delay) override {
    std::lock_guard guard(mutex);
    refreshTimers.push_back(delay);
  }
  void scheduleRedetect(std::chrono::milliseconds delay) override {
    std::lock_guard guard(mutex);
    redetectTimers.push_back(delay);
  }
  void selectionLost() override {
    std::lock_guard guard(mutex);
    ++lost;
  }
  std::mutex mutex;
  std::vector<DeviceListEntry> entries;
  // Starts at -2 so a test can tell no report at all from the -1 that means nothing is selected.
  int selectedRow = -2;
  int refreshes = 0;
  int lost = 0;
  std::vector<std::chrono::milliseconds> refreshTimers, redetectTimers;
};

class DeviceList : public ::testing::Test {
 protected:
  void start(int mice) {
    for (int i = 0; i < mice; ++i) {
      emu::MouseConfig config;
      // Even mice are family 8 and odd ones family 0. Mouse 3, for example, has firmware 53 and
      // 0x2000 + 0x3000 = 0x5000 bytes of memory.
      config.family = i % 2 == 0 ? 8 : 0;
      config.firmware = 50 + i;
      config.memorySize = 0x2000 + 0x1000 * (i % 7);
      rig.addMouse(config);
    }
    lib = rig.makeLib();
    model = std::make_unique<DeviceListModel>(*lib, recorder);
    rig.backend.setEventSink([this](const hid::Event& e) { model->interfaceNotice(e); });
  }
  Rig rig;
  Recorder recorder;
  std::unique_ptr<gmlib> lib;
  std::unique_ptr<DeviceListModel> model;
};

TEST_F(DeviceList, RefreshProbesPingsAndListsAtMostTen) {
  start(12);
  model->setSelection(rig.mice[3]->vendorPath(), 1);
  model->setLanguageId(kLanguageJapanese);
  const auto entries = model->refreshDeviceList();
  ASSERT_EQ(entries.size(), 10u);
  EXPECT_EQ(recorder.entries, entries);
  EXPECT_EQ(recorder.selectedRow, 3);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& mouse = *rig.mice[i];
    // The id is read back from the mouse's memory, with the low byte at 0xFFFC and the high byte
    // at 0xFFFD.
    const std::uint16_t id = mouse.peek(0xFFFC) | mouse.peek(0xFFFD) << 8;
    EXPECT_EQ(entries[i].id, id);
    EXPECT_EQ(entries[i].memorySize, mouse.config().memorySize);
    EXPECT_EQ(entries[i].text, deviceDisplayText(mouse.config().family, id, mouse.config().firmware,
                                                 kLanguageJapanese));
    EXPECT_EQ(entries[i].memoryText, memoryDisplayText(mouse.config().memorySize));
    EXPECT_EQ(entries[i].imageKey, familyImageKey(mouse.config().family));
    EXPECT_EQ(mouse.requests().back(), (std::vector<std::uint8_t>{0, 7, 1, 1, 0, 0, 0, 0, 0}));
  }
  // Only the first ten mice are listed, so the eleventh was never sent anything.
  EXPECT_TRUE(rig.mice[10]->requests().empty());

  model->clearSelection();
  model->refreshDeviceList();
  EXPECT_EQ(recorder.selectedRow, -1);

  model->setUpgradeRunning(true);
  // While an upgrade runs, a refresh lists nothing and the observer is not called, so the count
  // stays at two.
  EXPECT_TRUE(model->refreshDeviceList().empty());
  EXPECT_EQ(recorder.refreshes, 2);
}

TEST_F(DeviceList, RemovalsFollowTheSelectionAndTheList) {
  start(2);
  model->setSelection(rig.mice[0]->vendorPath(), 4);

  rig.backend.unplugMouse(rig.mice[1]);  // not selected
  EXPECT_EQ(recorder.lost, 0);
  EXPECT_EQ(lib->deviceCount(), 1u);
  // Removing a mouse that is not selected only asks for a refresh of the list.
  EXPECT_EQ(recorder.refreshTimers, (std::vector{kRefreshAfterRemoval}));
  EXPECT_TRUE(recorder.redetectTimers.empty());

  rig.backend.unplugMouse(rig.mice[0]);  // selected, and the last one
  EXPECT_EQ(recorder.lost, 1);
  EXPECT_EQ(model->selectedPath(), "");
  EXPECT_EQ(lib->deviceCount(), 0u);
  // Losing the selected and last mouse asks for a redetect instead.
  EXPECT_EQ(recorder.redetectTimers, (std::vector{kRedetectAfterRemoval}));

  // A mouse plugged in: once all four interfaces are there, re-detect.
  recorder.redetectTimers.clear();
  rig.backend.plugMouse(rig.mice[1]);
  EXPECT_EQ(recorder.redetectTimers, (std::vector{kRedetectAfterArrival}));

  model->setUpgradeRunning(true);
  rig.backend.unplugMouse(rig.mice[1]);
  rig.backend.plugMouse(rig.mice[1]);
  // With an upgrade running, an unplug and replug add no redetect timer.
  EXPECT_EQ(recorder.redetectTimers.size(), 1u);
}

TEST_F(DeviceList, RedetectChecksTheConnectionTag) {
  start(2);
  const auto path = rig.mice[1]->vendorPath();
  // The tag written to the mouse is what redetect compares with the tag given at selection.
  ASSERT_TRUE(setTag(*lib, path, 9));

  model->setSelection(path, 9);
  model->redetect();
  EXPECT_EQ(recorder.lost, 0);
  EXPECT_EQ(model->selectedPath(), path);
  EXPECT_EQ(recorder.refreshTimers, (std::vector{kRefreshAfterRedetect}));

  model->setSelection(path, 10);  // another program connected it since
  model->redetect();
  EXPECT_EQ(recorder.lost, 1);
  EXPECT_EQ(model->selectedPath(), "");

  model->redetect();  // nothing selected
  EXPECT_EQ(recorder.lost, 2);

  // With both mice unplugged unseen by the model, redetect loses the selection and asks for no
  // refresh.
  rig.backend.setEventSink(nullptr);
  rig.backend.unplugMouse(rig.mice[0]);
  rig.backend.unplugMouse(rig.mice[1]);
  recorder.refreshTimers.clear();
  model->setSelection(path, 9);
  model->redetect();
  EXPECT_EQ(recorder.lost, 3);
  EXPECT_TRUE(recorder.refreshTimers.empty());
}

TEST_F(DeviceList, RefreshAndRedetectOnTwoWorkers) {
  start(3);
  // Twenty refreshes and twenty redetects run at once, and afterwards all three mice are still
  // known and listed.
  std::thread refresher([&] {
    for (int i = 0; i < 20; ++i) model->refreshDeviceList();
  });
  std::thread redetector([&] {
    for (int i = 0; i < 20; ++i) model->redetect();
  });
  refresher.join();
  redetector.join();
  EXPECT_EQ(lib->deviceCount(), 3u);
  EXPECT_EQ(recorder.entries.size(), 3u);
}

}  // namespace
}  // namespace vexmo::device
