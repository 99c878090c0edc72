// The device list as the window shows it, and how it follows mice being
// plugged in and out: the display text of a list entry, the list refresh,
// re-detection after plug events, and the tracking of a mouse's interfaces.
// The window's timers and workers call these; they report back through a
// DeviceListObserver and never touch the UI themselves.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device/gmlib.h"
#include "platform/hid/hid_backend.h"

namespace vexmo::device {

// Language id under which the list shows the Japanese name prefix.
inline constexpr int kLanguageJapanese = 0x411;
// At most this many mice get a panel on the device-list page.
inline constexpr std::size_t kMaxListedDevices = 10;

// Image key of a family: names the device picture and becomes the selected
// mouse's family key.
std::string familyImageKey(int family);
// First line of a list entry ("\n" is a line break in the ZT forms).
std::string deviceDisplayText(int family, std::uint16_t id, int firmware, int languageId);
// Second text of a list entry: " , EEPROM: %dK".
std::string memoryDisplayText(int memorySize);

// One panel of the device-list page.
struct DeviceListEntry {
  std::string path;
  std::string imageKey;
  std::string text;        // deviceDisplayText
  std::string memoryText;  // memoryDisplayText
  int family = 0;
  int firmware = 0;
  int memorySize = 0;
  std::uint16_t id = 0;
  friend bool operator==(const DeviceListEntry&, const DeviceListEntry&) = default;
};

// What the list model asks of the window. Called on the worker that runs the
// model function; implementations post to the UI thread.
class DeviceListObserver {
 public:
  virtual ~DeviceListObserver() = default;
  // A fresh list for the device-list page; `selectedRow` is the row of the
  // selected mouse, or -1.
  virtual void deviceListRefreshed(const std::vector<DeviceListEntry>& entries,
                                   int selectedRow) = 0;
  // Arm the list refresh (timer 7) or the re-detection (timer 1).
  virtual void scheduleRefresh(std::chrono::milliseconds delay) = 0;
  virtual void scheduleRedetect(std::chrono::milliseconds delay) = 0;
  // The selected mouse is gone or no longer ours: the selection has been
  // cleared; forget the cached settings and show the device-list page.
  virtual void selectionLost() = 0;
};

// Bits of the interfaces of one mouse seen by arrival or removal notices.
class InterfaceTracker {
 public:
  // Notes a lower-cased interface name; returns true when it completed the
  // set of four (the set then starts over).
  bool note(const std::string& lowerPath);
  unsigned mask() const { return mask_; }

 private:
  unsigned mask_ = 0;
};

// Delays of the timers the model arms.
inline constexpr std::chrono::milliseconds kRefreshAfterRemoval{500};
inline constexpr std::chrono::milliseconds kRedetectAfterRemoval{500};
inline constexpr std::chrono::milliseconds kRedetectAfterArrival{1300};
inline constexpr std::chrono::milliseconds kRefreshAfterRedetect{100};

// The device-list model of the main window. Thread-safe: `refreshDeviceList`
// and `redetect` may run on different workers; each runs under its own lock,
// and both reach the device list only under the device-access lock, so a
// refresh never reads the list while a re-discovery rebuilds it.
class DeviceListModel {
 public:
  DeviceListModel(gmlib& lib, DeviceListObserver& observer);

  void setLanguageId(int languageId);
  // While a firmware upgrade runs, refreshes and plug notices do nothing.
  void setUpgradeRunning(bool running);

  // The connected mouse and the connection tag it was given at connect.
  void setSelection(const std::string& path, std::uint8_t tag);
  void clearSelection();
  std::string selectedPath() const;

  // Probes each listed mouse (at most ten), pings it, and reports the panels.
  std::vector<DeviceListEntry> refreshDeviceList();
  // Re-discovers the mice and checks that the selected mouse is still the
  // connected one (its tag); arms the list refresh, or reports an empty list
  // at once when no mouse is left.
  void redetect();
  // An arrival or removal notice of a device interface.
  void interfaceNotice(const hid::Event& event);

 private:
  gmlib& lib_;
  DeviceListObserver& observer_;
  std::mutex listLock_;      // held by refreshDeviceList
  std::mutex redetectLock_;  // held by redetect
  mutable std::mutex stateLock_;
  int languageId_ = 0;               // guarded by stateLock_
  bool upgradeRunning_ = false;      // guarded by stateLock_
  std::string selectedPath_;         // guarded by stateLock_
  std::optional<std::uint8_t> tag_;  // guarded by stateLock_
  InterfaceTracker tracker_;         // guarded by stateLock_
};

}  // namespace vexmo::device
