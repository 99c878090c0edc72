/*
 * Implements the HID backend on Linux hidraw. scan walks the hidraw class in sysfs, reads each
 * node's HID ids, USB location and report descriptor, and builds one path per top-level
 * collection. open and tryLockAccess work from that node map and rescan when a path is unknown;
 * enumerate always rescans. Open handles map to descriptors checked against the scanned ids, and
 * feature reports go through hidraw ioctls under mutex_. Setting an event sink starts a monitor
 * thread that polls a wake pipe, an optional udev monitor and one reader per vendor node, turning
 * node changes into arrival and removal events and reads into input events.
 */
#include "platform/hid/hidraw_backend.h"

#include <fcntl.h>
#include <libudev.h>
#include <libusb-1.0/libusb.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

#include "common/ascii_case.h"
#include "common/file_bytes.h"
#include "platform/hid/report_descriptor.h"

namespace vexmo::hid {
namespace fs = std::filesystem;

namespace {

// The US English language id, sent as wIndex of the string request.
constexpr std::uint16_t kUsbLanguageEnglishUs = 0x0409;
// bmRequestType of a standard request to the device, answered device to host.
constexpr std::uint8_t kDeviceToHostStandardDevice = 0x80;
constexpr int kUsbTimeoutMs = 1000;
// Size of the one read buffer shared by all input readers.
constexpr std::size_t kMaxInputReport = 4096;
// The sysfs files read whole: a number, a uevent, a report descriptor (the
// kernel keeps at most 4 KB of one).
constexpr std::size_t kLargestSysfsFile = 64 * 1024;

// Parses a sysfs number such as busnum; stoi skips nothing after the digits, so "3\n" gives 3, and
// an unreadable or non-numeric file gives -1.
int readDecimalFile(const fs::path& path) {
  const auto text = readFileText(path, kLargestSysfsFile);
  if (!text) return -1;
  try {
    return std::stoi(*text);
  } catch (const std::exception&) {
    return -1;
  }
}

// Four zero-padded lower-case hex digits of the low 16 bits: 0x4d2 gives 04d2.
std::string hex4(unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%04x", value & 0xFFFF);
  return buffer;
}

// At least two decimal digits: 3 gives 03, 12 stays 12.
std::string twoDigits(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", value);
  return buffer;
}

// The number in "hidraw12", for ordering; -1 when there is none.
long nodeNumber(const std::string& name) {
  // Walks back over trailing digits; a name with none, or with more than nine, gives -1, which
  // keeps stol within range even for a 32-bit long.
  std::size_t i = name.size();
  while (i > 0 && std::isdigit(static_cast<unsigned char>(name[i - 1]))) --i;
  if (i == name.size() || name.size() - i > 9) return -1;
  return std::stol(name.substr(i));
}

// Orders hidraw2 before hidraw10 by number rather than text; equal numbers, including both -1,
// fall back to text order.
bool byNodeNumber(const std::string& a, const std::string& b) {
  const long na = nodeNumber(a), nb = nodeNumber(b);
  return na != nb ? na < nb : a < b;
}

// "1-4.2:1.1" -> port "1-4.2", interface 1.
bool parseUsbInterfaceName(const std::string& name, std::string& port, int& interface) {
  // The port is everything before the first colon and the interface the digits after the last dot,
  // which must come after the colon.
  const std::size_t colon = name.find(':');
  const std::size_t dot = name.rfind('.');
  if (colon == std::string::npos || colon == 0 || dot == std::string::npos || dot < colon ||
      dot + 1 >= name.size()) {
    return false;
  }
  for (std::size_t i = dot + 1; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  }
  // At most three digits after the dot, so stoi cannot overflow.
  if (name.size() - dot > 4) return false;
  port = name.substr(0, colon);
  interface = std::stoi(name.substr(dot + 1));
  return true;
}

// The install advice is added only for permission errors.
std::string nodeError(const std::string& node, int err) {
  std::string text = "cannot open " + node + ": " + std::strerror(err);
  if (err == EACCES || err == EPERM) {
    text +=
        " (no permission: install the udev rule 70-vexmo.rules, then plug the mouse in again "
        "or log in again)";
  }
  return text;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> readUsbString(const UsbLocation& where, int index) {
  // readDecimalFile gives -1 when a location was not found; the index must also fit the low byte
  // of wValue.
  if (where.busNumber < 0 || where.deviceAddress < 0 || index < 0 || index > 0xFF) {
    return std::nullopt;
  }
  // One libusb context for the process, made on first use under C++'s thread-safe static
  // initialisation; if libusb_init fails it stays null for good and every call returns nothing.
  static libusb_context* context = [] {
    libusb_context* c = nullptr;
    return libusb_init(&c) == 0 ? c : nullptr;
  }();
  if (!context) return std::nullopt;
  libusb_device** list = nullptr;
  const ssize_t count = libusb_get_device_list(context, &list);
  if (count < 0) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> result;
  for (ssize_t i = 0; i < count; ++i) {
    libusb_device* device = list[i];
    if (libusb_get_bus_number(device) != where.busNumber ||
        libusb_get_device_address(device) != where.deviceAddress) {
      continue;
    }
    libusb_device_handle* handle = nullptr;
    // The matching device was found, so the search ends whether or not it opens.
    if (libusb_open(device, &handle) != 0) break;
    unsigned char buffer[255];
    // wValue holds the descriptor type in its high byte and the string index in its low byte.
    const int n =
        libusb_control_transfer(handle, kDeviceToHostStandardDevice, LIBUSB_REQUEST_GET_DESCRIPTOR,
                                static_cast<std::uint16_t>(LIBUSB_DT_STRING << 8 | index),
                                kUsbLanguageEnglishUs, buffer, sizeof buffer, kUsbTimeoutMs);
    // The reply starts with bLength and bDescriptorType; the payload runs from byte 2 to the
    // lesser of the bytes received and bLength, e.g. n=20, bLength=18 gives 16 bytes, and a
    // bLength below 2 gives an empty payload.
    if (n >= 2 && buffer[1] == LIBUSB_DT_STRING) {
      const int end = std::min<int>(n, buffer[0]);
      result.emplace(buffer + 2, buffer + std::max(end, 2));
    }
    libusb_close(handle);
    break;
  }
  // The 1 also unreferences each listed device.
  libusb_free_device_list(list, 1);
  return result;
}

// Interfaces present at construction count as announced, so the first rescan reports only later
// changes.
HidrawBackend::HidrawBackend(HidrawOptions options) : options_(std::move(options)) {
  nodes_ = scan();
  for (const auto& [name, node] : nodes_) {
    for (const Collection& c : node.collections) announced_.insert(c.info.path);
  }
}

HidrawBackend::~HidrawBackend() {
  // Set before the wake, so the monitor loop sees it after draining the pipe and returns.
  stopping_ = true;
  if (monitor_.joinable()) {
    wake();
    monitor_.join();
  }
  std::lock_guard lock(mutex_);
  handles_.clear();
}

// Reads only options_ and sysfs and never takes mutex_, so callers run it unlocked and swap the
// result in under the lock.
std::map<std::string, HidrawBackend::Node> HidrawBackend::scan() const {
  std::map<std::string, Node> nodes;
  const fs::path classDir = fs::path(options_.sysRoot) / "class" / "hidraw";
  std::error_code ec;
  // An unreadable class folder leaves ec set and yields an empty map.
  for (const auto& entry : fs::directory_iterator(classDir, ec)) {
    Node node;
    node.name = entry.path().filename().string();
    const fs::path device = entry.path() / "device";
    std::uint16_t vendor = 0, product = 0;
    std::string hidName;
    if (const auto uevent = readFileText(device / "uevent", kLargestSysfsFile)) {
      std::istringstream lines(*uevent);
      std::string line;
      while (std::getline(lines, line)) {
        unsigned bus = 0, v = 0, p = 0;
        // HID_ID holds bus, vendor and product in hex, e.g. HID_ID=0003:00001234:00005678 gives
        // vendor 0x1234 and product 0x5678; the last matching line wins, and with none both stay
        // zero.
        if (std::sscanf(line.c_str(), "HID_ID=%x:%x:%x", &bus, &v, &p) == 3) {
          vendor = static_cast<std::uint16_t>(v);
          product = static_cast<std::uint16_t>(p);
        }
      }
    }
    // The HID device sits in the USB interface's directory, under the USB device's.
    std::string port;
    // Resolves the device link to the HID device's directory, e.g.
    // .../1-4.2:1.1/0003:1234:5678.0007, whose parent is the USB interface and grandparent the USB
    // device with busnum and devnum.
    const fs::path hidDir = fs::canonical(device, ec);
    if (!ec) {
      hidName = hidDir.filename().string();
      const fs::path interfaceDir = hidDir.parent_path();
      // For a non-USB parent the name does not parse, port stays empty and node.usb keeps its
      // initial values.
      if (parseUsbInterfaceName(interfaceDir.filename().string(), port, node.usb.interfaceNumber)) {
        node.usb.busNumber = readDecimalFile(interfaceDir.parent_path() / "busnum");
        node.usb.deviceAddress = readDecimalFile(interfaceDir.parent_path() / "devnum");
      }
    }
    node.usb.vendorId = vendor;
    node.usb.productId = product;

    std::vector<TopLevelCollection> collections;
    if (const auto descriptor = readFileText(device / "report_descriptor", kLargestSysfsFile)) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(descriptor->data());
      if (auto parsed = parseReportDescriptor({bytes, descriptor->size()})) {
        collections = std::move(*parsed);
      }
    }
    // A node whose descriptor cannot be read is still listed, with no usages.
    if (collections.empty()) collections.emplace_back();

    // Paths follow the Windows device path shape in lower case, e.g. vendor 0x1234, product
    // 0x5678, interface 1, two collections and port 1-4.2 give
    // hidraw#vid_1234&pid_5678&mi_01&col01#1-4.2 and the same with col02.
    std::string base = "hidraw#vid_" + hex4(vendor) + "&pid_" + hex4(product);
    if (node.usb.interfaceNumber >= 0) base += "&mi_" + twoDigits(node.usb.interfaceNumber);
    // Without a USB port the tail falls back to the HID device's name, then to the node's own
    // name.
    const std::string tail = "#" + (port.empty() ? (hidName.empty() ? node.name : hidName) : port);
    for (std::size_t i = 0; i < collections.size(); ++i) {
      const TopLevelCollection& tlc = collections[i];
      Collection c;
      c.info.path =
          lowerAscii(base + (collections.size() > 1 ? "&col" + twoDigits(int(i) + 1) : "") + tail);
      c.info.vendorId = vendor;
      c.info.productId = product;
      c.info.usagePage = tlc.usagePage;
      c.info.usage = tlc.usage;
      c.info.featureReportLength = tlc.featureReportLength;
      c.info.inputReportLength = tlc.inputReportLength;
      c.reportIds = tlc.reportIds;
      // A node counts as using report ids when any of its collections declares one; the monitor
      // loop relies on this to frame input.
      node.reportIds = node.reportIds || !tlc.reportIds.empty();
      node.collections.push_back(std::move(c));
    }
    nodes.emplace(node.name, std::move(node));
  }
  return nodes;
}

// Caller holds mutex_. Lists collections node by node in node-number order, so the order stays
// stable across scans.
std::vector<InterfaceInfo> HidrawBackend::listLocked() const {
  std::vector<std::string> names;
  for (const auto& entry : nodes_) names.push_back(entry.first);
  std::sort(names.begin(), names.end(), byNodeNumber);
  std::vector<InterfaceInfo> list;
  for (const std::string& name : names) {
    for (const Collection& c : nodes_.at(name).collections) list.push_back(c.info);
  }
  return list;
}

std::vector<InterfaceInfo> HidrawBackend::enumerate() {
  // The sysfs walk runs before the lock is taken, so it does not hold up other calls.
  auto nodes = scan();
  std::lock_guard lock(mutex_);
  nodes_ = std::move(nodes);
  return listLocked();
}

// Caller holds mutex_. A linear search over every collection path.
const HidrawBackend::Node* HidrawBackend::nodeOfLocked(const std::string& path) const {
  for (const auto& [name, node] : nodes_) {
    for (const Collection& c : node.collections) {
      if (c.info.path == path) return &node;
    }
  }
  return nullptr;
}

const HidrawBackend::Node* HidrawBackend::nodeOrRescanLocked(std::unique_lock<std::mutex>& lock,
                                                             const std::string& path) {
  // An unknown path triggers one fresh scan with the lock released; the pointer returned comes
  // from the new map and is valid only while the lock is held and nodes_ is not replaced.
  if (!nodeOfLocked(path)) {
    lock.unlock();
    auto nodes = scan();
    lock.lock();
    nodes_ = std::move(nodes);
  }
  return nodeOfLocked(path);
}

Handle HidrawBackend::open(const std::string& path, std::string* error) {
  std::unique_lock lock(mutex_);
  const Node* node = nodeOrRescanLocked(lock, path);
  if (!node) {
    if (error) *error = "no HID interface " + path;
    return kInvalidHandle;
  }
  // E.g. with devRoot /dev and node hidraw3, /dev/hidraw3.
  const std::string devNode = (fs::path(options_.devRoot) / node->name).string();
  UniqueFd fd(::open(devNode.c_str(), O_RDWR | O_CLOEXEC));
  if (!fd) {
    if (error) *error = nodeError(devNode, errno);
    return kInvalidHandle;
  }
  // The node must still be the device sysfs showed (a re-plug may hand its
  // number to another device in between).
  hidraw_devinfo raw{};
  // The kernel's ids are compared as 16-bit values with the scanned ones.
  if (::ioctl(fd.get(), HIDIOCGRAWINFO, &raw) != 0 ||
      static_cast<std::uint16_t>(raw.vendor) != node->usb.vendorId ||
      static_cast<std::uint16_t>(raw.product) != node->usb.productId) {
    if (error) *error = devNode + " is not the HID device " + path + " (any more)";
    return kInvalidHandle;
  }
  // it cannot be end here: nodeOrRescanLocked found this path among this node's collections.
  const auto it = std::find_if(node->collections.begin(), node->collections.end(),
                               [&](const Collection& c) { return c.info.path == path; });
  // Each open gets a fresh number and its own descriptor, even for a path that is already open.
  const Handle handle = nextHandle_++;
  handles_.emplace(handle, OpenNode{std::move(fd), it->info, node->usb});
  return handle;
}

// The node name is copied out under mutex_, and the flock is then taken without holding it; the
// lock table has its own mutex.
AccessAttempt HidrawBackend::tryLockAccess(const std::string& path) {
  std::string devNode;
  {
    std::unique_lock lock(mutex_);
    const Node* node = nodeOrRescanLocked(lock, path);
    if (!node) return {};
    devNode = (fs::path(options_.devRoot) / node->name).string();
  }
  // The node itself: every program that opens the mouse sees the same file.
  return locks_.tryTake(devNode, O_RDONLY);
}

void HidrawBackend::close(Handle handle) {
  std::lock_guard lock(mutex_);
  handles_.erase(handle);
}

std::optional<InterfaceInfo> HidrawBackend::capabilities(Handle handle) {
  std::lock_guard lock(mutex_);
  const auto it = handles_.find(handle);
  if (it == handles_.end()) return std::nullopt;
  return it->second.info;
}

bool HidrawBackend::setFeature(Handle handle, std::span<const std::uint8_t> report) {
  std::lock_guard lock(mutex_);
  const auto it = handles_.find(handle);
  // An empty report has no report id byte, so it is refused before the ioctl.
  if (it == handles_.end() || report.empty()) return false;
  std::vector<std::uint8_t> buffer(report.begin(), report.end());
  // The length goes into the ioctl request number, and report[0] is the report id.
  return ::ioctl(it->second.fd.get(), HIDIOCSFEATURE(buffer.size()), buffer.data()) >= 0;
}

bool HidrawBackend::getFeature(Handle handle, std::span<std::uint8_t> report) {
  std::lock_guard lock(mutex_);
  const auto it = handles_.find(handle);
  if (it == handles_.end() || report.empty()) return false;
  // report[0] gives the kernel the report id, and the reply overwrites the buffer; any
  // non-negative return counts as success.
  return ::ioctl(it->second.fd.get(), HIDIOCGFEATURE(report.size()), report.data()) >= 0;
}

std::optional<std::vector<std::uint8_t>> HidrawBackend::indexedString(Handle handle, int index) {
  // The USB location is copied under the lock, and the string is read without it, since the reader
  // may do slow I/O.
  UsbLocation usb;
  {
    std::lock_guard lock(mutex_);
    const auto it = handles_.find(handle);
    if (it == handles_.end()) return std::nullopt;
    usb = it->second.usb;
  }
  // Without a configured reader no strings are available.
  if (!options_.stringReader) return std::nullopt;
  return options_.stringReader(usb, index);
}

// sinkMutex_ keeps a sink from being replaced or destroyed while it runs.
void HidrawBackend::deliver(const Event& event) {
  std::lock_guard lock(sinkMutex_);
  if (sink_) sink_(event);
}

void HidrawBackend::setEventSink(EventSink sink) {
  // An empty sink does not stop the thread; deliver then drops every event.
  const bool any = static_cast<bool>(sink);
  {
    std::lock_guard lock(sinkMutex_);
    sink_ = std::move(sink);
  }
  std::lock_guard lock(mutex_);
  if (!any || monitor_.joinable()) return;
  int fds[2];
  // The pipe is non-blocking, so wake never blocks and the loop can drain it; if pipe2 fails, no
  // monitor thread starts and no events come.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  wakeRead_.reset(fds[0]);
  wakeWrite_.reset(fds[1]);
  // Started once, under mutex_; later sinks reuse the same thread.
  monitor_ = std::thread(&HidrawBackend::monitorLoop, this);
}

void HidrawBackend::wake() {
  // Before the first sink there is no pipe and no thread to wake.
  if (!wakeWrite_) return;
  const char byte = 1;
  // A full pipe already holds a wake-up.
  [[maybe_unused]] const ssize_t n = ::write(wakeWrite_.get(), &byte, 1);
}

// Runs on the monitor thread. Diffs the new path set against announced_ to form arrival and
// removal events, and delivers them after releasing mutex_, so a sink may call back into the
// backend.
void HidrawBackend::rescan() {
  auto nodes = scan();
  std::vector<Event> events;
  {
    std::lock_guard lock(mutex_);
    nodes_ = std::move(nodes);
    std::set<std::string> now;
    for (const InterfaceInfo& info : listLocked()) {
      now.insert(info.path);
      if (!announced_.count(info.path)) events.push_back({Event::Kind::Arrival, info.path, {}});
    }
    for (const std::string& path : announced_) {
      if (!now.count(path)) events.push_back({Event::Kind::Removal, path, {}});
    }
    announced_ = std::move(now);
    wake();  // the reader set follows the node list
  }
  for (const Event& event : events) deliver(event);
}

// Runs on its own thread until stopping_. readers belongs to this thread alone, and nodes_ is read
// only under mutex_ while syncing.
void HidrawBackend::monitorLoop() {
  // The input readers: one non-blocking read handle per node with a vendor collection.
  struct Reader {
    UniqueFd fd;
    Node node;
  };
  std::map<std::string, Reader> readers;
  const auto syncReaders = [&] {
    std::lock_guard lock(mutex_);
    for (auto it = readers.begin(); it != readers.end();) {
      // Readers whose node name is gone from nodes_ are closed.
      it = nodes_.count(it->first) ? std::next(it) : readers.erase(it);
    }
    for (const auto& [name, node] : nodes_) {
      const bool vendor =
          std::any_of(node.collections.begin(), node.collections.end(),
                      [](const Collection& c) { return c.info.usagePage >= 0xFF00; });
      if (!vendor || readers.count(name)) continue;
      const std::string devNode = (fs::path(options_.devRoot) / name).string();
      UniqueFd fd(::open(devNode.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
      // A node that fails to open is tried again at the next sync.
      if (fd) readers.emplace(name, Reader{std::move(fd), node});
    }
  };

  // Both stay null when options_.udevMonitor is off or setup fails; the loop then polls without
  // hot-plug notices.
  std::unique_ptr<udev, decltype(&udev_unref)> context(nullptr, udev_unref);
  std::unique_ptr<udev_monitor, decltype(&udev_monitor_unref)> monitor(nullptr, udev_monitor_unref);
  if (options_.udevMonitor) {
    context.reset(udev_new());
    if (context) monitor.reset(udev_monitor_new_from_netlink(context.get(), "udev"));
    if (monitor &&
        (udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "hidraw", nullptr) != 0 ||
         udev_monitor_enable_receiving(monitor.get()) != 0)) {
      monitor.reset();
    }
  }
  syncReaders();

  std::vector<std::uint8_t> buffer(kMaxInputReport);
  while (!stopping_) {
    // The poll set is rebuilt each turn: index 0 is the wake pipe, then the udev monitor if there
    // is one, then one entry per reader in the order of polled.
    std::vector<pollfd> fds{{wakeRead_.get(), POLLIN, 0}};
    if (monitor) fds.push_back({udev_monitor_get_fd(monitor.get()), POLLIN, 0});
    std::vector<Reader*> polled;
    for (auto& entry : readers) {
      fds.push_back({entry.second.fd.get(), POLLIN, 0});
      polled.push_back(&entry.second);
    }
    // Waits with no timeout until a wake, a udev event or input arrives; any poll error other than
    // EINTR ends the thread.
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // A wake comes first. After draining, readers are re-synced, and other ready descriptors are
    // handled on the next poll, which reports them again.
    if (fds[0].revents) {
      char drain[64];
      while (::read(wakeRead_.get(), drain, sizeof drain) > 0) {
      }
      if (stopping_) return;
      syncReaders();
      continue;
    }
    std::size_t next = 1;
    if (monitor) {
      if (fds[next].revents) {
        // Any hidraw node that came or went: look again.
        std::unique_ptr<udev_device, decltype(&udev_device_unref)> device(
            udev_monitor_receive_device(monitor.get()), udev_device_unref);
        // rescan replaces nodes_ and writes to the wake pipe, so the next turn re-syncs the
        // readers.
        if (device) rescan();
      }
      ++next;
    }
    std::vector<std::string> broken;
    for (std::size_t i = 0; i < polled.size(); ++i) {
      const short revents = fds[next + i].revents;
      if (!revents) continue;
      Reader& reader = *polled[i];
      const ssize_t n = ::read(reader.fd.get(), buffer.data(), buffer.size());
      // EAGAIN: there was nothing to read after all.
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      // End of file or any other error, e.g. an unplugged device, drops the reader after this
      // pass.
      if (n <= 0) {
        broken.push_back(reader.node.name);
        continue;
      }
      // Raw input always starts with the report id, 0 for a device without ids.
      const std::size_t idBytes = reader.node.reportIds ? 0 : 1;
      Event event{Event::Kind::Input, {}, std::vector<std::uint8_t>(idBytes + n, 0)};
      std::copy_n(buffer.begin(), n, event.report.begin() + static_cast<std::ptrdiff_t>(idBytes));
      const auto& cs = reader.node.collections;
      auto c = cs.begin();
      // With report ids, the first byte read picks the collection whose reportIds contain it, and
      // binary_search needs that list sorted; without ids, the first collection takes every
      // report.
      if (reader.node.reportIds) {
        c = std::find_if(cs.begin(), cs.end(), [&](const Collection& col) {
          return std::binary_search(col.reportIds.begin(), col.reportIds.end(), buffer[0]);
        });
      }
      // Reports of a non-vendor collection, or with an id that no collection declares, are
      // dropped.
      if (c == cs.end() || c->info.usagePage < 0xFF00) continue;
      event.path = c->info.path;
      deliver(event);
    }
    // A node still in nodes_ is reopened only at the next sync.
    for (const std::string& name : broken) readers.erase(name);
  }
}

}  // namespace vexmo::hid
