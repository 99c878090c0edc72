/*
 * Keeps the list of connected mice and the user's selection in step with device discovery, and
 * tells a DeviceListObserver what changed. Setters and notices change the language, the upgrade
 * flag and the selection under `stateLock_`. `refreshDeviceList` copies those values and probes
 * each listed device under gmlib's lock. `redetect` rebuilds discovery and keeps the selection
 * only if the mouse's tag still matches, while `interfaceNotice` turns arrival and removal events
 * into scheduled refreshes or re-detections. The observer is called only once `stateLock_` has
 * been released.
 */
#include "device/device_list.h"

#include <algorithm>
#include <cstdio>

#include "common/ascii_case.h"
#include "device/commands.h"
#include "device/families.h"

namespace vexmo::device {
namespace {

template <typename... Args>
std::string format(const char* pattern, Args... args) {
  char buffer[160];
  // Text that does not fit is cut to 159 bytes, and a negative return from `snprintf` yields an
  // empty string.
  const int size = std::snprintf(buffer, sizeof buffer, pattern, args...);
  return std::string(buffer, static_cast<std::size_t>(std::clamp(size, 0, int(sizeof buffer) - 1)));
}

}  // namespace

std::string familyImageKey(int family) {
  return std::string(familyOf(family).key);
}

std::string deviceDisplayText(int family, std::uint16_t id, int firmware, int languageId) {
  const char* prefix = languageId == kLanguageJapanese ? "ヴェクスモマウス" : "Vexmo Mouse ";
  const unsigned shownId = id;
  const std::string name(familyOf(family).name);
  if (familyOf(family).makerPrefixed) {
    // Families that carry the maker prefix get it, then the name, then a newline; with id 0x1a2b
    // and firmware 3 the second line reads "id: 1A2B , Firmware: v3". Other families put the id in
    // parentheses after the name.
    return format("%s%s\nid: %04X , Firmware: v%d", prefix, name.c_str(), shownId, firmware);
  }
  return format("%s (id: %04X) , Firmware: v%d", name.c_str(), shownId, firmware);
}

std::string memoryDisplayText(int memorySize) {
  // Integer division drops any remainder: 8192 gives " , EEPROM: 8K" and 1500 gives " , EEPROM:
  // 1K".
  return format(" , EEPROM: %dK", memorySize / 1024);
}

bool InterfaceTracker::note(const std::string& lowerPath) {
  static constexpr std::pair<const char*, unsigned> kParts[] = {
      {"mi_00", 1}, {"mi_01&col03", 2}, {"mi_01&col02", 4}, {"mi_01&col01", 8}};
  // Each of the four interface parts sets its own bit, and a part found at position 0 is not
  // counted. When all four bits are set (0x0F), the mask is cleared and true is returned, so each
  // complete set reports only once.
  for (const auto& [part, bit] : kParts) {
    const auto at = lowerPath.find(part);
    if (at != std::string::npos && at > 0) mask_ |= bit;
  }
  if (mask_ != 0x0F) return false;
  mask_ = 0;
  return true;
}

DeviceListModel::DeviceListModel(gmlib& lib, DeviceListObserver& observer)
    : lib_(lib), observer_(observer) {}

void DeviceListModel::setLanguageId(int languageId) {
  std::lock_guard guard(stateLock_);
  languageId_ = languageId;
}

void DeviceListModel::setUpgradeRunning(bool running) {
  std::lock_guard guard(stateLock_);
  upgradeRunning_ = running;
}

void DeviceListModel::setSelection(const std::string& path, std::uint8_t tag) {
  std::lock_guard guard(stateLock_);
  selectedPath_ = path;
  tag_ = tag;
}

void DeviceListModel::clearSelection() {
  std::lock_guard guard(stateLock_);
  selectedPath_.clear();
  tag_.reset();
}

std::string DeviceListModel::selectedPath() const {
  std::lock_guard guard(stateLock_);
  return selectedPath_;
}

std::vector<DeviceListEntry> DeviceListModel::refreshDeviceList() {
  int languageId = 0;
  std::string selected;
  {
    std::lock_guard guard(stateLock_);
    // While an upgrade runs, nothing is probed and the observer is not told anything.
    if (upgradeRunning_) return {};
    languageId = languageId_;
    selected = selectedPath_;
  }
  // `listLock_` lets only one refresh run at a time. `stateLock_` is already released, so setters
  // are not held up while the devices are probed.
  std::lock_guard listGuard(listLock_);
  std::vector<DeviceListEntry> entries;
  int selectedRow = -1;
  {
    // The whole refresh runs under the device-access lock, so a re-discovery
    // on another worker waits until the list has been read and probed.
    std::lock_guard deviceGuard(lib_.lock());
    const std::size_t count = std::min(lib_.deviceCount(), kMaxListedDevices);
    for (std::size_t i = 0; i < count; ++i) {
      const std::string path = lib_.devicePathAt(i);
      // A failed probe shows id 0, and a device that `findDevice` does not know gets a default
      // `_DEVICE_`. The ping's result is ignored.
      const std::uint16_t id = lib_.probeMemory(path).value_or(0);
      listRefreshPing(lib_, path);
      const _DEVICE_ device = lib_.findDevice(path).value_or(_DEVICE_{});
      DeviceListEntry entry;
      entry.path = path;
      entry.imageKey = familyImageKey(device.family);
      entry.text = deviceDisplayText(device.family, id, device.firmware, languageId);
      entry.memoryText = memoryDisplayText(device.memorySize);
      entry.family = device.family;
      entry.firmware = device.firmware;
      entry.memorySize = device.memorySize;
      entry.id = id;
      // Only the first row whose path matches the selection is marked selected.
      if (selectedRow < 0 && !selected.empty() && path == selected) {
        selectedRow = static_cast<int>(i);
      }
      entries.push_back(std::move(entry));
    }
  }
  observer_.deviceListRefreshed(entries, selectedRow);
  return entries;
}

void DeviceListModel::redetect() {
  // `redetectLock_` lets only one re-detection run at a time.
  std::lock_guard redetectGuard(redetectLock_);
  lib_.rediscover();
  std::string selected;
  std::optional<std::uint8_t> tag;
  {
    std::lock_guard guard(stateLock_);
    selected = selectedPath_;
    tag = tag_;
  }
  bool confirmed = false;
  if (!selected.empty() && lib_.findDevice(selected)) {
    const auto mouseTag = readTag(lib_, selected);
    // The selection survives only when the device is still found and the tag it reports equals the
    // stored tag. After `clearSelection` no tag is stored, so the selection is always dropped.
    confirmed = mouseTag && tag && *mouseTag == *tag;
  }
  if (lib_.deviceCount() > 0) {
    observer_.scheduleRefresh(kRefreshAfterRedetect);
  } else {
    // Nothing left to probe: the panels of the mice that went away go now.
    observer_.deviceListRefreshed({}, -1);
  }
  if (!confirmed) {
    clearSelection();
    observer_.selectionLost();
  }
}

void DeviceListModel::interfaceNotice(const hid::Event& event) {
  // Input events are ignored. Every other event is ignored as well while an upgrade runs.
  if (event.kind == hid::Event::Kind::Input) return;
  const std::string name = lowerAscii(event.path);
  bool lostSelection = false;
  bool completed = false;
  {
    std::lock_guard guard(stateLock_);
    if (upgradeRunning_) return;
    if (event.kind == hid::Event::Kind::Removal && !selectedPath_.empty() &&
        equalsIgnoringAsciiCase(selectedPath_, name)) {
      selectedPath_.clear();
      tag_.reset();
      lostSelection = true;
    }
    // Removals are also fed to the tracker, but only an arrival that completes the set schedules a
    // re-detection.
    completed = tracker_.note(name);
  }
  if (lostSelection) observer_.selectionLost();
  // When the removed device was the last one, a re-detection is scheduled instead of a refresh.
  if (event.kind == hid::Event::Kind::Removal && lib_.deviceCount() > 0 &&
      lib_.removeDevice(name)) {
    if (lib_.deviceCount() > 0) {
      observer_.scheduleRefresh(kRefreshAfterRemoval);
    } else {
      observer_.scheduleRedetect(kRedetectAfterRemoval);
    }
  }
  if (completed && event.kind == hid::Event::Kind::Arrival) {
    observer_.scheduleRedetect(kRedetectAfterArrival);
  }
}

}  // namespace vexmo::device
