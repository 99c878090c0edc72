// A test rig that stands in for /dev/uinput: a FUSE file that answers the
// uinput requests a virtual-device client makes (the capability bits, the
// device setup, create and destroy) and records the input events written to
// it.
//
// FUSE passes a file's ioctls in restricted form: the kernel copies
// _IOC_SIZE bytes from the argument, taken as an address, before the server
// sees the request. uinput's bit-setting requests pass the bit number itself
// as the argument, so a client served by this rig makes its requests through
// control(), which passes those numbers by address and every other request
// unchanged.
#pragma once

#include <linux/input.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/fuse_mount.h"

namespace vexmo::hid::test {

class FuseUinput {
 public:
  // Serves the file "uinput" in `dir` (the mount point, created).
  explicit FuseUinput(std::string dir);
  ~FuseUinput();
  FuseUinput(const FuseUinput&) = delete;
  FuseUinput& operator=(const FuseUinput&) = delete;

  // Mounts; false and a reason when FUSE is not usable here.
  bool start(std::string* error);
  std::string path() const { return dir_ + "/uinput"; }
  // The device requests of a client of this file (UinputSender::Control).
  static int control(int fd, unsigned long request, unsigned long arg);

  // Opening the file fails with EACCES from now on.
  void denyOpen();

  struct Device {
    std::set<int> eventTypes, keys, relativeAxes;
    std::string name;
    std::uint16_t bustype = 0;
    bool created = false;
    bool destroyed = false;
    std::vector<input_event> events;   // written after the device was created
    std::vector<std::string> refused;  // requests answered with an error
  };
  Device device() const;
  // Waits until at least `count` events were written (bounded).
  bool waitForEvents(std::size_t count) const;

 private:
  friend struct UinputOps;

  const std::string dir_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  Device device_;
  bool denied_ = false;
  FuseMount mount_;  // last: unmounted before the state it serves goes
};

}  // namespace vexmo::hid::test
