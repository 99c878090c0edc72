// One tilt owner per user session: the process that holds an exclusive lock
// on a file in the user's private runtime folder scrolls; another process of
// the program finds the lock held and does no tilt scrolling. The kernel
// drops the lock when the owner ends, however it ends.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace vexmo::platform {

// The lock file's name in the runtime folder.
inline constexpr const char* kTiltLockFile = "VexmoEventTilt.lock";

class TiltOwnerLock {
 public:
  ~TiltOwnerLock();
  TiltOwnerLock(const TiltOwnerLock&) = delete;
  TiltOwnerLock& operator=(const TiltOwnerLock&) = delete;

  // The lock, or null when another owner holds it or the file cannot be
  // opened or locked (with the reason in `error` when given).
  static std::unique_ptr<TiltOwnerLock> take(const std::filesystem::path& runtimeFolder,
                                             std::string* error = nullptr);

 private:
  explicit TiltOwnerLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace vexmo::platform
