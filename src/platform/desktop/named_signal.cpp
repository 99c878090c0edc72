#include "platform/desktop/named_signal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstring>

namespace vexmo::platform {
namespace {

std::string describe(const std::string& what, const std::filesystem::path& path) {
  return what + " " + path.string() + ": " + std::strerror(errno);
}

// Fills `address` with `path`; false when the path is too long for a socket.
bool socketAddress(const std::filesystem::path& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  if (text.empty() || text.size() >= sizeof(address.sun_path)) {
    return false;
  }
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace

std::string signalFileStem(std::string_view name) {
  const auto slash = name.find_last_of('\\');
  return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

NamedSignal::NamedSignal(std::string_view name, const std::filesystem::path& folder,
                         QObject* parent)
    : QObject(parent) {
  const std::string stem = signalFileStem(name);
  if (folder.empty() || stem.empty()) {
    error_ = "no folder for the signal";
    return;
  }
  lockPath_ = folder / (stem + ".lock");
  socketPath_ = folder / (stem + ".sock");
  lockFd_ = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd_ < 0) {
    error_ = describe("cannot open", lockPath_);
    return;
  }
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0) {
    state_ = State::Owned;
    return;
  }
  if (errno == EWOULDBLOCK) {
    state_ = State::HeldElsewhere;
  } else {
    error_ = describe("cannot lock", lockPath_);
  }
  ::close(lockFd_);
  lockFd_ = -1;
}

NamedSignal::~NamedSignal() {
  notifier_.reset();
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    // Still under the lock, so the socket removed is this owner's own.
    ::unlink(socketPath_.c_str());
  }
  // The lock file stays: removing it could let two processes lock two files.
  if (lockFd_ >= 0) {
    ::close(lockFd_);
  }
}

bool NamedSignal::listen() {
  if (state_ != State::Owned) {
    return false;
  }
  if (listenFd_ >= 0) {
    return true;
  }
  // The socket is made under a temporary name and renamed once it listens, so
  // its name never stands for a socket that refuses pulses. Whatever was left
  // under either name belongs to an owner that died: this one holds the lock.
  std::filesystem::path pending = socketPath_;
  pending += ".new";
  sockaddr_un address{};
  if (!socketAddress(pending, address)) {
    error_ = "socket path too long: " + pending.string();
    return false;
  }
  ::unlink(pending.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error_ = describe("cannot create a socket for", socketPath_);
    return false;
  }
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(pending.c_str(), 0600) != 0 || ::listen(fd, 16) != 0 ||
      ::rename(pending.c_str(), socketPath_.c_str()) != 0) {
    error_ = describe("cannot listen on", socketPath_);
    ::close(fd);
    ::unlink(pending.c_str());
    return false;
  }
  listenFd_ = fd;
  notifier_ = std::make_unique<QSocketNotifier>(listenFd_, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &NamedSignal::acceptPending);
  return true;
}

void NamedSignal::acceptPending() {
  for (;;) {
    const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EINTR) {
        continue;
      }
      return;  // EAGAIN: nothing more pending
    }
    ucred peer{};
    socklen_t length = sizeof peer;
    const bool sameUser = ::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
                          peer.uid == ::geteuid();
    ::close(client);
    if (sameUser) {
      Q_EMIT pulsed();
    }
  }
}

bool NamedSignal::pulse() {
  if (state_ == State::Owned || socketPath_.empty()) {
    return false;
  }
  sockaddr_un address{};
  if (!socketAddress(socketPath_, address)) {
    return false;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return false;
  }
  // A non-blocking connect to a local socket either lands in the owner's queue
  // at once or fails: refused when nobody listens, EAGAIN when the queue is full.
  const bool reached =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return reached;
}

}  // namespace vexmo::platform
