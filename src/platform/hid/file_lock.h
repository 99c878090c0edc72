// The access lock of the HID backends that other processes share: an flock on
// a file (a hidraw node, a lock file beside a socket). One process takes each
// file's lock once and counts its holds, because two opens of one file in one
// process would shut each other out.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/hid/hid_backend.h"
#include "platform/hid/unix_socket.h"

namespace vexmo::hid {

class FileLocks {
 public:
  FileLocks();
  ~FileLocks();
  FileLocks(const FileLocks&) = delete;
  FileLocks& operator=(const FileLocks&) = delete;

  // Takes the lock of `file` without waiting (opening it with `openFlags`,
  // which may create it), or adds a hold when this process has it already.
  // No hold and not busy when the file cannot be opened or locked.
  AccessAttempt tryTake(const std::string& file, int openFlags);

 private:
  struct Held {
    UniqueFd fd;
    int holds = 0;
  };
  struct Table {
    std::mutex mutex;
    std::map<std::string, Held> held;  // by file
  };
  class Hold;

  // Shared with the holds, which may outlive a backend being torn down.
  std::shared_ptr<Table> table_;
};

}  // namespace vexmo::hid
