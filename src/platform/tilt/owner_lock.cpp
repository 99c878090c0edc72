/*
 * Holds the tilt ownership as an open descriptor carrying a flock on the lock file; the lock lasts
 * as long as the object.
 */
#include "platform/tilt/owner_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vexmo::platform {

TiltOwnerLock::~TiltOwnerLock() {
  // The file stays: removing it could let two processes lock two files.
  ::close(fd_);
}

std::unique_ptr<TiltOwnerLock> TiltOwnerLock::take(const std::filesystem::path& runtimeFolder,
                                                   std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return nullptr;
  };
  if (runtimeFolder.empty()) return fail("no runtime folder for the tilt lock");
  const std::filesystem::path path = runtimeFolder / kTiltLockFile;
  // O_NOFOLLOW refuses a symbolic link as the lock file, and O_CLOEXEC keeps child processes from
  // inheriting the descriptor and with it the lock.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return fail("cannot open " + path.string() + ": " + std::strerror(errno));
  // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting for the owner to
  // end.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int code = errno;
    ::close(fd);
    return fail(code == EWOULDBLOCK ? "another process of the program scrolls with the tilt"
                                    : "cannot lock " + path.string() + ": " + std::strerror(code));
  }
  return std::unique_ptr<TiltOwnerLock>(new TiltOwnerLock(fd));
}

}  // namespace vexmo::platform
