#include "platform/hid/unix_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vexmo::hid {
namespace {

bool makeAddress(const std::string& path, sockaddr_un& addr, std::string* error) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof addr.sun_path) {
    if (error) *error = "socket path too long or empty: " + path;
    return false;
  }
  std::memcpy(addr.sun_path, path.data(), path.size());
  return true;
}

void setError(std::string* error, const std::string& what, const std::string& path) {
  if (error) *error = what + " " + path + ": " + std::strerror(errno);
}

// A stream socket and the address of `path` for it.
UniqueFd newSocket(const std::string& path, sockaddr_un& addr, std::string* error) {
  if (!makeAddress(path, addr, error)) return {};
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) setError(error, "cannot create a socket for", path);
  return fd;
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) reset(other.release());
  return *this;
}

int UniqueFd::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void UniqueFd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

UniqueFd connectUnix(const std::string& path, std::string* error) {
  sockaddr_un addr;
  UniqueFd fd = newSocket(path, addr, error);
  if (!fd) return {};
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    setError(error, "cannot connect to", path);
    return {};
  }
  return fd;
}

UniqueFd listenUnix(const std::string& path, std::string* error) {
  sockaddr_un addr;
  UniqueFd fd = newSocket(path, addr, error);
  if (!fd) return {};
  // Only a socket left by an earlier server is replaced; any other file at
  // the path is someone's and stays.
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      if (error) *error = "cannot listen on " + path + ": it exists and is not a socket";
      return {};
    }
    ::unlink(path.c_str());
  }
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(fd.get(), 16) != 0) {
    setError(error, "cannot listen on", path);
    return {};
  }
  return fd;
}

bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool LineReader::readLine(std::string& line) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = timeout_ ? Clock::now() + *timeout_ : Clock::time_point::max();
  while (true) {
    const std::size_t lf = buffer_.find('\n', scanned_);
    if (lf != std::string::npos) {
      line.assign(buffer_, 0, lf);
      buffer_.erase(0, lf + 1);
      scanned_ = 0;
      return true;
    }
    scanned_ = buffer_.size();
    if (buffer_.size() > kMaxLine) return false;
    if (timeout_) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd ready{fd_, POLLIN, 0};
      const int polled = left > 0 ? ::poll(&ready, 1, static_cast<int>(left)) : 0;
      if (polled < 0 && errno == EINTR) continue;
      if (polled == 0) timedOut_ = true;
      if (polled <= 0) return false;
    }
    char chunk[4096];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

}  // namespace vexmo::hid
