// One FUSE file system served by its own loop thread: the part the device
// rigs (fuse_hidraw.h, fuse_uinput.h) share.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <thread>

struct fuse_session;
struct fuse_lowlevel_ops;

namespace vexmo::hid::test {

class FuseMount {
 public:
  FuseMount() = default;
  ~FuseMount() { unmount(); }
  FuseMount(const FuseMount&) = delete;
  FuseMount& operator=(const FuseMount&) = delete;

  // Mounts a file system named `name` at `dir` (created) whose requests go
  // to `ops` with `userdata`; false and a reason when FUSE is not usable.
  bool mount(const std::string& dir, const char* name, const fuse_lowlevel_ops& ops, void* userdata,
             std::string* error);
  // Ends the loop and unmounts; a no-op when not mounted.
  void unmount();

 private:
  std::string dir_;
  fuse_session* session_ = nullptr;
  std::thread loop_;
};

// The attributes of the root folder, or of any other inode as a file with
// `fileMode` (type and permissions).
void fillFuseAttr(struct stat& st, std::uint64_t inode, mode_t fileMode);

}  // namespace vexmo::hid::test
