// Emulates /dev/uinput as a single FUSE file, "uinput", at inode 2, recording what a client asks
// of it in one Device behind mutex_. Requests must follow the uinput order: capability bits and
// UI_DEV_SETUP first, then UI_DEV_CREATE (which needs a name), then written events, then
// UI_DEV_DESTROY. Anything out of order or malformed is answered with an error and its name is
// added to Device::refused. Every accepted change notifies changed_, which waitForEvents waits on.
#define FUSE_USE_VERSION 35
#include "platform/fuse_uinput.h"

#include <fuse3/fuse_lowlevel.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/fuse_mount.h"

namespace vexmo::hid::test {
namespace {

constexpr fuse_ino_t kFileInode = 2;

void fillAttr(struct stat& st, fuse_ino_t inode) {
  // Mode 0660, unlike the hidraw rig's 0666.
  fillFuseAttr(st, inode, S_IFREG | 0660);
}

}  // namespace

struct UinputOps {
  static FuseUinput& rig(fuse_req_t req) {
    return *static_cast<FuseUinput*>(fuse_req_userdata(req));
  }

  static void lookup(fuse_req_t req, fuse_ino_t parent, const char* name) {
    // The root folder holds only this one file.
    if (parent != FUSE_ROOT_ID || std::strcmp(name, "uinput") != 0) {
      fuse_reply_err(req, ENOENT);
      return;
    }
    fuse_entry_param e{};
    e.ino = kFileInode;
    fillAttr(e.attr, kFileInode);
    fuse_reply_entry(req, &e);
  }

  static void getattr(fuse_req_t req, fuse_ino_t inode, fuse_file_info*) {
    struct stat st;
    fillAttr(st, inode);
    fuse_reply_attr(req, &st, 0);
  }

  static void open(fuse_req_t req, fuse_ino_t inode, fuse_file_info* fi) {
    FuseUinput& r = rig(req);
    std::lock_guard lock(r.mutex_);
    if (inode != kFileInode) {
      fuse_reply_err(req, ENODEV);
      return;
    }
    if (r.denied_) {
      fuse_reply_err(req, EACCES);
      return;
    }
    fi->direct_io = 1;
    fi->nonseekable = 1;
    fuse_reply_open(req, fi);
  }

  static void write(fuse_req_t req, fuse_ino_t, const char* buf, size_t size, off_t,
                    fuse_file_info*) {
    FuseUinput& r = rig(req);
    std::lock_guard lock(r.mutex_);
    // Like uinput: events only once the device exists, whole events only.
    if (!r.device_.created || r.device_.destroyed || size % sizeof(input_event) != 0) {
      r.device_.refused.push_back("write");
      fuse_reply_err(req, EINVAL);
      return;
    }
    for (size_t at = 0; at < size; at += sizeof(input_event)) {
      input_event e;
      std::memcpy(&e, buf + at, sizeof e);
      r.device_.events.push_back(e);
    }
    r.changed_.notify_all();
    fuse_reply_write(req, size);
  }

  static void ioctl(fuse_req_t req, fuse_ino_t, unsigned int cmd, void*, fuse_file_info*, unsigned,
                    const void* inBuf, size_t inSize, size_t) {
    FuseUinput& r = rig(req);
    std::lock_guard lock(r.mutex_);
    FuseUinput::Device& d = r.device_;
    int number = -1;  // the bit of a bit-setting request
    // For the bit requests the kernel copied exactly an int; for any other size `number` stays -1,
    // which the bit cases refuse.
    if (inSize == sizeof number) std::memcpy(&number, inBuf, sizeof number);
    auto refuse = [&](const char* what) {
      d.refused.push_back(what);
      fuse_reply_err(req, EINVAL);
    };
    // Capabilities and setup only before the device is created.
    const bool setupPhase = !d.created;
    // Once UI_DEV_CREATE succeeds, every setup request is refused for good, even after destroy.
    switch (cmd) {
      case UI_SET_EVBIT:
        if (!setupPhase || number < 0 || number > EV_MAX) return refuse("UI_SET_EVBIT");
        d.eventTypes.insert(number);
        break;
      case UI_SET_KEYBIT:
        if (!setupPhase || number < 0 || number > KEY_MAX) return refuse("UI_SET_KEYBIT");
        d.keys.insert(number);
        break;
      case UI_SET_RELBIT:
        if (!setupPhase || number < 0 || number > REL_MAX) return refuse("UI_SET_RELBIT");
        d.relativeAxes.insert(number);
        break;
      case UI_DEV_SETUP: {
        if (!setupPhase || inSize != sizeof(uinput_setup)) return refuse("UI_DEV_SETUP");
        uinput_setup setup;
        std::memcpy(&setup, inBuf, sizeof setup);
        // The name stops at the first NUL or at UINPUT_MAX_NAME_SIZE bytes, whichever comes first.
        d.name.assign(setup.name, strnlen(setup.name, UINPUT_MAX_NAME_SIZE));
        d.bustype = setup.id.bustype;
        break;
      }
      case UI_DEV_CREATE:
        // An empty name, meaning no UI_DEV_SETUP or one with an empty name, makes creation fail.
        if (!setupPhase || d.name.empty()) return refuse("UI_DEV_CREATE");
        d.created = true;
        break;
      case UI_DEV_DESTROY:
        // Destroy is accepted again after a previous destroy; it only needs the device to have
        // been created.
        if (!d.created) return refuse("UI_DEV_DESTROY");
        d.destroyed = true;
        break;
      default:
        d.refused.push_back("unknown request");
        fuse_reply_err(req, ENOTTY);
        return;
    }
    // Reached only by accepted requests; refusals return before this point.
    r.changed_.notify_all();
    fuse_reply_ioctl(req, 0, nullptr, 0);
  }
};

FuseUinput::FuseUinput(std::string dir) : dir_(std::move(dir)) {}

FuseUinput::~FuseUinput() {
  mount_.unmount();
}

bool FuseUinput::start(std::string* error) {
  static fuse_lowlevel_ops ops = [] {
    fuse_lowlevel_ops o{};
    o.lookup = UinputOps::lookup;
    o.getattr = UinputOps::getattr;
    o.open = UinputOps::open;
    o.write = UinputOps::write;
    o.ioctl = UinputOps::ioctl;
    return o;
  }();
  return mount_.mount(dir_, "vexmo-uinput-rig", ops, this, error);
}

int FuseUinput::control(int fd, unsigned long request, unsigned long arg) {
  // These requests carry the bit number as the argument itself; putting it in a local int lets
  // FUSE copy it from that address.
  if (request == UI_SET_EVBIT || request == UI_SET_KEYBIT || request == UI_SET_RELBIT) {
    int bit = static_cast<int>(arg);
    return ::ioctl(fd, request, &bit);
  }
  return ::ioctl(fd, request, arg);
}

void FuseUinput::denyOpen() {
  std::lock_guard lock(mutex_);
  denied_ = true;
}

FuseUinput::Device FuseUinput::device() const {
  std::lock_guard lock(mutex_);
  return device_;
}

bool FuseUinput::waitForEvents(std::size_t count) const {
  std::unique_lock lock(mutex_);
  // Gives false if fewer than `count` events arrived within 30 seconds.
  return changed_.wait_for(lock, std::chrono::seconds(30),
                           [&] { return device_.events.size() >= count; });
}

}  // namespace vexmo::hid::test
