#include "platform/desktop/runtime_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vexmo::platform {
namespace {

bool fail(std::string* error, const std::string& message) {
  if (error != nullptr) {
    *error = message;
  }
  return false;
}

// A usable runtime directory of the user: absolute, a directory, the user's own
// and closed to group and others.
bool isUsersPrivateDirectory(const char* dir) {
  if (dir == nullptr || dir[0] != '/') {
    return false;
  }
  struct stat st {};
  if (::stat(dir, &st) != 0) {
    return false;
  }
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

bool makePrivateDirectory(const std::filesystem::path& dir, std::string* error) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return fail(error, "cannot create " + dir.string() + ": " + std::strerror(errno));
  }
  // Open without following a link, then check and fix what was opened, so the
  // checks and the change apply to the same directory.
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    return fail(error, dir.string() + " is not a directory: " + std::strerror(errno));
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  if (!ok) {
    fail(error, "cannot inspect " + dir.string() + ": " + std::strerror(errno));
  } else if (st.st_uid != ::geteuid()) {
    ok = fail(error, dir.string() + " belongs to another user");
  } else if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
    ok = fail(error, "cannot make " + dir.string() + " private: " + std::strerror(errno));
  }
  ::close(fd);
  return ok;
}

}  // namespace

std::optional<std::filesystem::path> privateRuntimeFolder(const char* xdgRuntimeDir,
                                                          const std::filesystem::path& tmpRoot,
                                                          std::string* error) {
  const std::filesystem::path dir = isUsersPrivateDirectory(xdgRuntimeDir)
                                        ? std::filesystem::path(xdgRuntimeDir) / "vexmo"
                                        : tmpRoot / ("vexmo-" + std::to_string(::geteuid()));
  if (!makePrivateDirectory(dir, error)) {
    return std::nullopt;
  }
  return dir;
}

std::optional<std::filesystem::path> privateRuntimeFolder(std::string* error) {
  return privateRuntimeFolder(std::getenv("XDG_RUNTIME_DIR"), "/tmp", error);
}

}  // namespace vexmo::platform
