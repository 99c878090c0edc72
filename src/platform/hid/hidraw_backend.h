// The system's HID interfaces on Linux: hidraw nodes found through sysfs.
//
// Each top-level collection of a node is one interface, with a path that does
// not change while the device stays on its USB port:
//   hidraw#vid_3f5a&pid_0098&mi_01&col02#1-4.2
// ("mi_NN" is the USB interface number, "&colNN" is present when the node has
// more than one top-level collection, the last field is the USB port; a device
// on another bus has no "mi_NN" and ends with its HID device name). Paths are
// lower case. See docs/hidraw.md.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/hid/file_lock.h"
#include "platform/hid/hid_backend.h"
#include "platform/hid/unix_socket.h"

namespace vexmo::hid {

// Where a hidraw node sits on the USB bus.
struct UsbLocation {
  int busNumber = -1;
  int deviceAddress = -1;
  int interfaceNumber = -1;
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
};

// Reads the raw payload of string descriptor `index` of the USB device.
using UsbStringReader =
    std::function<std::optional<std::vector<std::uint8_t>>(const UsbLocation&, int index)>;

// A GET_DESCRIPTOR(string) control transfer to the device through libusb; it
// does not claim the interface, so the mouse keeps working.
std::optional<std::vector<std::uint8_t>> readUsbString(const UsbLocation& where, int index);

struct HidrawOptions {
  std::string sysRoot = "/sys";  // holds class/hidraw/<node>/device
  std::string devRoot = "/dev";  // holds the <node> device files
  bool udevMonitor = true;       // watch for hidraw nodes coming and going
  UsbStringReader stringReader = readUsbString;
};

class HidrawBackend final : public Backend {
 public:
  explicit HidrawBackend(HidrawOptions options = {});
  ~HidrawBackend() override;

  std::vector<InterfaceInfo> enumerate() override;
  Handle open(const std::string& path, std::string* error = nullptr) override;
  void close(Handle handle) override;
  std::optional<InterfaceInfo> capabilities(Handle handle) override;
  bool setFeature(Handle handle, std::span<const std::uint8_t> report) override;
  bool getFeature(Handle handle, std::span<std::uint8_t> report) override;
  std::optional<std::vector<std::uint8_t>> indexedString(Handle handle, int index) override;
  // An flock on the hidraw node of the interface.
  AccessAttempt tryLockAccess(const std::string& path) override;
  void setEventSink(EventSink sink) override;

  // Reads sysfs again and reports the interfaces that came and went since the
  // last look (the udev monitor calls this on every hidraw add and remove).
  void rescan();

 private:
  struct Collection {
    InterfaceInfo info;
    std::vector<std::uint8_t> reportIds;
  };
  struct Node {
    std::string name;  // hidraw3
    UsbLocation usb;
    bool reportIds = false;  // its reports start with a report id
    std::vector<Collection> collections;
  };
  struct OpenNode {
    UniqueFd fd;
    InterfaceInfo info;
    UsbLocation usb;
  };

  std::map<std::string, Node> scan() const;  // by node name
  std::vector<InterfaceInfo> listLocked() const;
  const Node* nodeOfLocked(const std::string& path) const;
  // The node of `path`, reading sysfs again (without the lock) when it is
  // not known yet.
  const Node* nodeOrRescanLocked(std::unique_lock<std::mutex>& lock, const std::string& path);
  void deliver(const Event& event);
  void monitorLoop();
  void wake();

  const HidrawOptions options_;

  mutable std::mutex mutex_;
  std::map<std::string, Node> nodes_;
  std::set<std::string> announced_;  // paths present at the last look, for arrival and removal
  std::map<Handle, OpenNode> handles_;
  Handle nextHandle_ = 1;
  FileLocks locks_;

  std::recursive_mutex sinkMutex_;
  EventSink sink_;
  std::thread monitor_;
  UniqueFd wakeRead_, wakeWrite_;
  std::atomic<bool> stopping_{false};
};

}  // namespace vexmo::hid
