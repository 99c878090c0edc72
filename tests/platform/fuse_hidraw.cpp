// Presents each interface of a Backend as a hidraw character file in a FUSE file system, next to a
// fake sysfs tree that describes it. build() groups the backend's interfaces into Nodes by their
// path without the "&colNN" part, gives each Node an inode and a USB port, and writes its sysfs
// entries. The FuseOps callbacks run on the mount's loop thread and map each request to a Node
// through its inode. Backend events reach onEvent, which queues input reports for read/poll and
// updates presence and sysfs on arrival and removal. Every Node access, from either side, holds
// mutex_.
#define FUSE_USE_VERSION 35
#include "platform/fuse_hidraw.h"

#include <fcntl.h>
#include <fuse3/fuse_lowlevel.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>

#include "platform/fuse_mount.h"

namespace vexmo::hid::test {
namespace fs = std::filesystem;

namespace {
constexpr fuse_ino_t kFirstNodeInode = 2;
constexpr unsigned kBusUsb = 3;
}  // namespace

// Nodes are created only in build() and never removed: a Node's index in nodes_ plus
// kFirstNodeInode is its inode, and unplugging only clears entries of present.
struct FuseHidraw::Node {
  std::string name;
  fuse_ino_t inode = 0;
  std::string device;  // the path before "mi_"
  int interfaceNumber = 0;
  int port = 0;
  std::vector<InterfaceInfo> collections;
  // Parallel to collections, index by index: whether that collection's interface is currently
  // plugged in.
  std::vector<bool> present;
  std::vector<std::uint8_t> descriptor;
  bool denied = false;
  // Keyed by the fuse file handle that open() assigns; each vector follows the order of
  // collections.
  std::map<std::uint64_t, std::vector<Handle>> opens;  // per open file: one handle per collection
  std::deque<std::vector<std::uint8_t>> input;         // reports waiting to be read
  // At most one pending poll handle, owned here and destroyed when replaced, notified, or when the
  // rig is destroyed.
  fuse_pollhandle* poll = nullptr;

  bool multi() const { return collections.size() > 1; }
  bool anyPresent() const {
    for (bool p : present) {
      if (p) return true;
    }
    return false;
  }
  // The collection a feature report with this id goes to.
  int collectionForReport(std::uint8_t id) const {
    // Example with three collections: id 2 goes to collection 1 if that collection has feature
    // reports. Otherwise, and for id 0 or a single-collection node, the report goes to the first
    // collection that has any, or to collection 0 when none has.
    if (multi() && id >= 1 && id <= collections.size() &&
        collections[id - 1].featureReportLength > 0) {
      return id - 1;
    }
    for (std::size_t i = 0; i < collections.size(); ++i) {
      if (collections[i].featureReportLength > 0) return static_cast<int>(i);
    }
    return 0;
  }
};

namespace {

// Removes "&col" and the two characters after it: "x&col02#y" becomes "x#y". A path without "&col"
// comes back unchanged.
std::string withoutCollection(const std::string& path) {
  const std::size_t col = path.find("&col");
  if (col == std::string::npos) return path;
  return path.substr(0, col) + path.substr(std::min(path.size(), col + 6));
}

// Appends a count item whose value is stored as two little-endian bytes: 300 gives 0x2C, 0x01
// after the item byte.
void putCount(std::vector<std::uint8_t>& d, std::uint16_t count) {
  d.insert(d.end(),
           {0x96, static_cast<std::uint8_t>(count & 0xFF), static_cast<std::uint8_t>(count >> 8)});
}

// Builds one top-level collection per entry, in order, with a report id item (i + 1) only when
// there are several, matching collectionForReport and onEvent. The lengths include the id byte, so
// a featureReportLength of 9 gives a field of 8 bytes, and a length of 0 or 1 gives no field.
std::vector<std::uint8_t> synthesiseDescriptor(const std::vector<InterfaceInfo>& collections) {
  std::vector<std::uint8_t> d;
  for (std::size_t i = 0; i < collections.size(); ++i) {
    const InterfaceInfo& c = collections[i];
    d.insert(d.end(), {0x06, static_cast<std::uint8_t>(c.usagePage & 0xFF),
                       static_cast<std::uint8_t>(c.usagePage >> 8)});
    d.insert(d.end(), {0x0A, static_cast<std::uint8_t>(c.usage & 0xFF),
                       static_cast<std::uint8_t>(c.usage >> 8), 0xA1, 0x01});
    if (collections.size() > 1) d.insert(d.end(), {0x85, static_cast<std::uint8_t>(i + 1)});
    d.insert(d.end(), {0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08});
    if (c.inputReportLength > 1) {
      putCount(d, c.inputReportLength - 1);
      d.insert(d.end(), {0x09, 0x01, 0x81, 0x02});
    }
    if (c.featureReportLength > 1) {
      putCount(d, c.featureReportLength - 1);
      d.insert(d.end(), {0x09, 0x02, 0xB1, 0x02});
    }
    d.push_back(0xC0);
  }
  return d;
}

// Mode 0666 so the backend under test can open the nodes without extra privileges.
void fillAttr(struct stat& st, fuse_ino_t inode) {
  fillFuseAttr(st, inode, S_IFREG | 0666);
}

}  // namespace

// The low-level FUSE operations, reaching the rig through the request's user data.
struct FuseOps {
  static FuseHidraw& rig(fuse_req_t req) {
    return *static_cast<FuseHidraw*>(fuse_req_userdata(req));
  }

  static void lookup(fuse_req_t req, fuse_ino_t parent, const char* name) {
    FuseHidraw& r = rig(req);
    std::lock_guard lock(r.mutex_);
    for (const auto& node : r.nodes_) {
      // Only root entries are served, and a node whose collections are all unplugged is not found
      // at all.
      if (parent == FUSE_ROOT_ID && node->name == name && node->anyPresent()) {
        fuse_entry_param e{};
        e.ino = node->inode;
        fillAttr(e.attr, node->inode);
        fuse_reply_entry(req, &e);
        return;
      }
    }
    fuse_reply_err(req, ENOENT);
  }

  static void getattr(fuse_req_t req, fuse_ino_t inode, fuse_file_info*) {
    struct stat st;
    // Answers for any inode without checking that a node exists; fillFuseAttr makes inode 1 the
    // root folder.
    fillAttr(st, inode);
    fuse_reply_attr(req, &st, 0);
  }

  static void open(fuse_req_t req, fuse_ino_t inode, fuse_file_info* fi) {
    FuseHidraw& r = rig(req);
    std::lock_guard lock(r.mutex_);
    FuseHidraw::Node* node = r.nodeByInode(inode);
    if (!node || !node->anyPresent()) {
      fuse_reply_err(req, ENODEV);
      return;
    }
    if (node->denied) {
      fuse_reply_err(req, EACCES);
      return;
    }
    // Shared by every rig in the process, so file handles never repeat; it is only touched under
    // mutex_.
    static std::uint64_t nextOpen = 1;
    std::vector<Handle> handles;
    // Opens every collection of the node for each open of the file. Handles equal to
    // kInvalidHandle are kept so indices stay aligned, and release skips them.
    for (const InterfaceInfo& c : node->collections) handles.push_back(r.backend_.open(c.path));
    fi->fh = nextOpen++;
    // direct_io makes every read reach read() below instead of a page cache; the offset is
    // ignored.
    fi->direct_io = 1;
    fi->nonseekable = 1;
    node->opens[fi->fh] = std::move(handles);
    fuse_reply_open(req, fi);
  }

  static void release(fuse_req_t req, fuse_ino_t inode, fuse_file_info* fi) {
    FuseHidraw& r = rig(req);
    std::lock_guard lock(r.mutex_);
    if (FuseHidraw::Node* node = r.nodeByInode(inode)) {
      for (Handle h : node->opens[fi->fh]) {
        if (h != kInvalidHandle) r.backend_.close(h);
      }
      node->opens.erase(fi->fh);
    }
    fuse_reply_err(req, 0);
  }

  static void read(fuse_req_t req, fuse_ino_t inode, size_t size, off_t, fuse_file_info*) {
    FuseHidraw& r = rig(req);
    std::lock_guard lock(r.mutex_);
    FuseHidraw::Node* node = r.nodeByInode(inode);
    // Never blocks: an empty queue gives EAGAIN even without O_NONBLOCK, so callers are expected
    // to poll first.
    if (!node || node->input.empty()) {
      fuse_reply_err(req, EAGAIN);
      return;
    }
    // One queued report per read; bytes beyond `size` are dropped, not kept for the next read.
    const std::vector<std::uint8_t> report = std::move(node->input.front());
    node->input.pop_front();
    fuse_reply_buf(req, reinterpret_cast<const char*>(report.data()),
                   std::min(size, report.size()));
  }

  static void poll(fuse_req_t req, fuse_ino_t inode, fuse_file_info*, fuse_pollhandle* ph) {
    FuseHidraw& r = rig(req);
    std::lock_guard lock(r.mutex_);
    FuseHidraw::Node* node = r.nodeByInode(inode);
    if (!node) {
      if (ph) fuse_pollhandle_destroy(ph);
      fuse_reply_poll(req, POLLERR);
      return;
    }
    // A null ph is a query only; otherwise the newest handle replaces and destroys the older one,
    // so only the latest poller is woken.
    if (ph) {
      if (node->poll) fuse_pollhandle_destroy(node->poll);
      node->poll = ph;
    }
    fuse_reply_poll(req, node->input.empty() ? 0 : POLLIN);
  }

  static void ioctl(fuse_req_t req, fuse_ino_t inode, unsigned int cmd, void*, fuse_file_info* fi,
                    unsigned, const void* inBuf, size_t inSize, size_t) {
    FuseHidraw& r = rig(req);
    std::lock_guard lock(r.mutex_);
    FuseHidraw::Node* node = r.nodeByInode(inode);
    if (!node) {
      fuse_reply_err(req, ENODEV);
      return;
    }
    const auto& handles = node->opens[fi->fh];
    // Feature ioctls carry their buffer length in the command, so it is read from the command
    // instead of being compared to a fixed constant.
    const unsigned size = _IOC_SIZE(cmd);
    const unsigned nr = _IOC_NR(cmd);
    if (cmd == HIDIOCGRDESCSIZE) {
      const int n = static_cast<int>(node->descriptor.size());
      fuse_reply_ioctl(req, 0, &n, sizeof n);
    } else if (cmd == HIDIOCGRDESC) {
      hidraw_report_descriptor d{};
      d.size = static_cast<__u32>(node->descriptor.size());
      std::memcpy(d.value, node->descriptor.data(), node->descriptor.size());
      fuse_reply_ioctl(req, 0, &d, sizeof d);
    } else if (cmd == HIDIOCGRAWINFO) {
      hidraw_devinfo info{};
      info.bustype = kBusUsb;
      info.vendor = static_cast<__s16>(node->collections[0].vendorId);
      info.product = static_cast<__s16>(node->collections[0].productId);
      fuse_reply_ioctl(req, 0, &info, sizeof info);
    } else if (_IOC_TYPE(cmd) == 'H' && (nr == 0x06 || nr == 0x07) && size > 0 && inSize == size) {
      std::vector<std::uint8_t> report(static_cast<const std::uint8_t*>(inBuf),
                                       static_cast<const std::uint8_t*>(inBuf) + size);
      const Handle h = handles.at(node->collectionForReport(report[0]));
      const bool ok =
          nr == 0x06 ? r.backend_.setFeature(h, report) : r.backend_.getFeature(h, report);
      if (ok) {
        // Like hidraw, the result is the byte count; for a get feature the backend has filled
        // `report`, which is copied back to the caller.
        fuse_reply_ioctl(req, static_cast<int>(size), report.data(), report.size());
      } else {
        fuse_reply_err(req, EPIPE);
      }
    } else {
      fuse_reply_err(req, ENOTTY);
    }
  }
};

FuseHidraw::FuseHidraw(Backend& backend, std::string sysRoot, std::string devDir)
    : backend_(backend), sysRoot_(std::move(sysRoot)), devDir_(std::move(devDir)) {}

FuseHidraw::~FuseHidraw() {
  // The sink is cleared first so onEvent cannot run while the mount and nodes go away. Unmounting
  // joins the loop thread, so no FuseOps call is running when the poll handles and backend handles
  // are released.
  backend_.setEventSink({});
  mount_.unmount();
  for (auto& node : nodes_) {
    if (node->poll) fuse_pollhandle_destroy(node->poll);
    for (auto& [fh, handles] : node->opens) {
      for (Handle h : handles) {
        if (h != kInvalidHandle) backend_.close(h);
      }
    }
  }
}

bool FuseHidraw::start(std::string* error) {
  // Nodes must exist before mounting, because lookups start as soon as the mount is up.
  build();
  // The callback table is shared by all rigs; each request finds its own rig through the userdata
  // passed to mount().
  static fuse_lowlevel_ops ops = [] {
    fuse_lowlevel_ops o{};
    o.lookup = FuseOps::lookup;
    o.getattr = FuseOps::getattr;
    o.open = FuseOps::open;
    o.release = FuseOps::release;
    o.read = FuseOps::read;
    o.poll = FuseOps::poll;
    o.ioctl = FuseOps::ioctl;
    return o;
  }();
  if (!mount_.mount(devDir_, "vexmo-hidraw-rig", ops, this, error)) return false;
  // Events are connected only after a successful mount, so a failed start leaves the backend's
  // sink untouched.
  backend_.setEventSink([this](const Event& e) { onEvent(e); });
  return true;
}

void FuseHidraw::build() {
  std::map<std::string, Node*> byKey;
  std::map<std::string, int> ports;
  for (const InterfaceInfo& info : backend_.enumerate()) {
    const std::string key = withoutCollection(info.path);
    // Collections of one interface share a key and so one node; a new key creates the next node.
    Node*& node = byKey[key];
    if (!node) {
      nodes_.push_back(std::make_unique<Node>());
      node = nodes_.back().get();
      // With three keys, the first seen becomes hidraw0 at inode 2, the next hidraw1 at inode 3,
      // and so on.
      node->name = "hidraw" + std::to_string(nodes_.size() - 1);
      node->inode = kFirstNodeInode + nodes_.size() - 1;
      // The device is the key's text before "mi_", and the interface number is the digits after
      // it. A key without "mi_" keeps the whole key as device and interface 0.
      const std::size_t mi = key.find("mi_");
      node->device = key.substr(0, mi);
      if (mi != std::string::npos) node->interfaceNumber = std::atoi(key.c_str() + mi + 3);
      // Ports are numbered 1, 2, ... per distinct device in the order first seen, so the
      // interfaces of one device share a port.
      if (!ports.count(node->device)) ports[node->device] = static_cast<int>(ports.size()) + 1;
      node->port = ports[node->device];
    }
    node->collections.push_back(info);
    node->present.push_back(true);
  }
  for (auto& node : nodes_) {
    node->descriptor = synthesiseDescriptor(node->collections);
    writeSysfs(*node);
  }
}

void FuseHidraw::writeSysfs(const Node& node) const {
  // The HID directory name uses the node's inode as its instance number, so different nodes never
  // collide. With port 1 and interface 1 it sits under usb1/1-1/1-1:1.1/.
  char hidName[32];
  std::snprintf(hidName, sizeof hidName, "0003:%04X:%04X.%04X", node.collections[0].vendorId,
                node.collections[0].productId, static_cast<unsigned>(node.inode));
  const std::string port = "1-" + std::to_string(node.port);
  const fs::path usbDir = fs::path(sysRoot_) / "devices/pci0000:00/0000:00:14.0/usb1" / port;
  const fs::path hidDir = usbDir / (port + ":1." + std::to_string(node.interfaceNumber)) / hidName;
  fs::create_directories(hidDir);
  std::ofstream(usbDir / "busnum") << "1\n";
  // The device address is port + 1, so port 1 yields address 2.
  std::ofstream(usbDir / "devnum") << node.port + 1 << "\n";
  char id[40];
  std::snprintf(id, sizeof id, "%08X:%08X", node.collections[0].vendorId,
                node.collections[0].productId);
  std::ofstream(hidDir / "uevent") << "DRIVER=hid-generic\nHID_ID=0003:" << id
                                   << "\nHID_NAME=Emulated mouse\nHID_PHYS=usb-0000:00:14.0-"
                                   << node.port << "/input" << node.interfaceNumber << "\n";
  std::ofstream(hidDir / "report_descriptor", std::ios::binary)
      .write(reinterpret_cast<const char*>(node.descriptor.data()),
             static_cast<std::streamsize>(node.descriptor.size()));
  const fs::path classDir = fs::path(sysRoot_) / "class/hidraw" / node.name;
  fs::create_directories(classDir);
  std::error_code ec;
  // The old link is removed first because writeSysfs runs again on every Arrival, and creating the
  // symlink over an existing one would throw.
  fs::remove(classDir / "device", ec);
  fs::create_directory_symlink(hidDir, classDir / "device");
}

FuseHidraw::Node* FuseHidraw::nodeByInode(std::uint64_t inode) {
  // The root (inode 1) and inodes past the last node give nullptr.
  if (inode < kFirstNodeInode || inode - kFirstNodeInode >= nodes_.size()) return nullptr;
  return nodes_[inode - kFirstNodeInode].get();
}

std::string FuseHidraw::nodeOf(const std::string& path) const {
  std::lock_guard lock(mutex_);
  for (const auto& node : nodes_) {
    for (const InterfaceInfo& c : node->collections) {
      if (c.path == path) return node->name;
    }
  }
  // Empty when no node serves that interface path.
  return {};
}

void FuseHidraw::denyOpen(const std::string& name) {
  std::lock_guard lock(mutex_);
  for (auto& node : nodes_) {
    // Only later opens fail; files already open keep their backend handles.
    if (node->name == name) node->denied = true;
  }
}

std::vector<std::uint8_t> FuseHidraw::descriptorOf(const std::string& name) const {
  std::lock_guard lock(mutex_);
  for (const auto& node : nodes_) {
    if (node->name == name) return node->descriptor;
  }
  return {};
}

void FuseHidraw::onEvent(const Event& event) {
  std::lock_guard lock(mutex_);
  for (auto& node : nodes_) {
    for (std::size_t i = 0; i < node->collections.size(); ++i) {
      if (node->collections[i].path != event.path) continue;
      switch (event.kind) {
        case Event::Kind::Input: {
          // A report from the backend includes its id byte first; an empty one has nothing to
          // strip and is dropped.
          if (event.report.empty()) return;
          // hidraw shows the report id only where the descriptor has ids.
          std::vector<std::uint8_t> bytes;
          if (node->multi()) bytes.push_back(static_cast<std::uint8_t>(i + 1));
          // The backend's id byte is replaced by the collection's index + 1 on multi-collection
          // nodes, and dropped on single ones, matching the synthesised descriptor.
          bytes.insert(bytes.end(), event.report.begin() + 1, event.report.end());
          node->input.push_back(std::move(bytes));
          // A poll handle wakes once; later readiness needs a fresh poll request to register
          // again.
          if (node->poll) {
            fuse_lowlevel_notify_poll(node->poll);
            fuse_pollhandle_destroy(node->poll);
            node->poll = nullptr;
          }
          return;
        }
        case Event::Kind::Arrival:
          node->present[i] = true;
          // Rewriting sysfs restores the class entry that a full removal deleted.
          writeSysfs(*node);
          return;
        case Event::Kind::Removal: {
          node->present[i] = false;
          std::error_code ec;
          // The class entry disappears only when the last collection of the node is unplugged,
          // which is also when lookup stops finding it.
          if (!node->anyPresent())
            fs::remove_all(fs::path(sysRoot_) / "class/hidraw" / node->name, ec);
          return;
        }
      }
    }
  }
}

}  // namespace vexmo::hid::test
