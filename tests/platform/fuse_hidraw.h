// A test rig that shows the interfaces of any Backend as hidraw nodes: a FUSE
// file system whose files answer the hidraw ioctls (feature reports, raw info,
// report descriptor) and deliver input reports by read and poll, plus a
// matching fake sysfs tree. Interfaces that differ only in "&colNN" share one
// node, with one top-level collection each (report ids 1, 2, ... then); each
// device (the part of the path before "mi_") sits on its own USB port.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/fuse_mount.h"
#include "platform/hid/hid_backend.h"

struct fuse_pollhandle;

namespace vexmo::hid::test {

class FuseHidraw {
 public:
  // Serves `backend`'s interfaces: nodes under `devDir` (the mount point,
  // created), sysfs under `sysRoot`.
  FuseHidraw(Backend& backend, std::string sysRoot, std::string devDir);
  ~FuseHidraw();
  FuseHidraw(const FuseHidraw&) = delete;
  FuseHidraw& operator=(const FuseHidraw&) = delete;

  // Mounts; false and a reason when FUSE is not usable here.
  bool start(std::string* error);

  // The node name ("hidraw1") serving an interface path of the backend.
  std::string nodeOf(const std::string& path) const;
  // Opening this node fails with EACCES from now on.
  void denyOpen(const std::string& node);
  // The synthetic report descriptor of a node.
  std::vector<std::uint8_t> descriptorOf(const std::string& node) const;

  struct Node;  // one hidraw node: its collections and its state

 private:
  void build();  // nodes and sysfs from the backend's interfaces
  void writeSysfs(const Node& node) const;
  void onEvent(const Event& event);
  Node* nodeByInode(std::uint64_t inode);

  friend struct FuseOps;

  Backend& backend_;
  const std::string sysRoot_;
  const std::string devDir_;
  // Recursive: a backend call made under it may report an event at once.
  mutable std::recursive_mutex mutex_;
  std::vector<std::unique_ptr<Node>> nodes_;
  FuseMount mount_;
};

}  // namespace vexmo::hid::test
