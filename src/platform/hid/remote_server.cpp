#include "platform/hid/remote_server.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

#include "platform/hid/remote_protocol.h"

namespace vexmo::hid {

using remote::parseDecimal;
using remote::splitFields;

namespace {
// Longest feature report a GETF may ask for.
constexpr std::uint32_t kMaxReportLength = 4096;
// How long the accept loop waits after a failed accept that may last (no
// descriptor left) before it tries again.
constexpr std::chrono::milliseconds kAcceptRetry{100};
// The answer, in place of any reply, on a connection beyond the limit.
constexpr std::string_view kTooManyConnections = "ERR too many connections\n";
}  // namespace

RemoteServer::RemoteServer(Backend& backend, std::size_t maxConnections)
    : backend_(backend), maxConnections_(maxConnections) {}

RemoteServer::~RemoteServer() {
  stop();
}

bool RemoteServer::start(const std::string& socketPath, std::string* error) {
  UniqueFd listener = listenUnix(socketPath, error);
  if (!listener) return false;
  {
    std::lock_guard lock(mutex_);
    stopping_ = false;
    listener_ = std::move(listener);
  }
  backend_.setEventSink([this](const Event& event) { publish(event); });
  acceptThread_ = std::thread(&RemoteServer::acceptLoop, this);
  return true;
}

void RemoteServer::stop() {
  backend_.setEventSink({});
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    stopped_.notify_all();
    if (listener_) ::shutdown(listener_.get(), SHUT_RDWR);
    for (Connection& c : connections_) ::shutdown(c.fd.get(), SHUT_RDWR);
  }
  if (acceptThread_.joinable()) acceptThread_.join();
  std::list<Connection> ending;
  {
    std::lock_guard lock(mutex_);
    ending.swap(connections_);
    listener_.reset();
  }
  for (Connection& c : ending) c.thread.join();
}

void RemoteServer::publish(const Event& event) {
  const std::string line = remote::formatEventLine(event) + '\n';
  std::lock_guard lock(mutex_);
  for (Connection& c : connections_) {
    if (!c.events || c.done) continue;
    // A program that stops reading its events must not stall the device side:
    // when its socket is full, its event connection ends.
    const ssize_t n = ::send(c.fd.get(), line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n != static_cast<ssize_t>(line.size())) ::shutdown(c.fd.get(), SHUT_RDWR);
  }
}

std::size_t RemoteServer::eventConnectionCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(
      std::count_if(connections_.begin(), connections_.end(),
                    [](const Connection& c) { return c.events && !c.done; }));
}

void RemoteServer::reapLocked() {
  for (auto it = connections_.begin(); it != connections_.end();) {
    if (it->done) {
      it->thread.join();
      it = connections_.erase(it);
    } else {
      ++it;
    }
  }
}

void RemoteServer::acceptLoop() {
  while (true) {
    UniqueFd fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    const int acceptError = errno;
    std::unique_lock lock(mutex_);
    if (stopping_) return;
    if (!fd) {
      // A failed accept ends nothing: a program that went away before it was
      // taken costs nothing, a lack of descriptors is waited out.
      if (acceptError != EINTR && acceptError != ECONNABORTED) {
        stopped_.wait_for(lock, kAcceptRetry, [this] { return stopping_; });
      }
      continue;
    }
    reapLocked();
    if (connections_.size() >= maxConnections_) {
      ::send(fd.get(), kTooManyConnections.data(), kTooManyConnections.size(),
             MSG_NOSIGNAL | MSG_DONTWAIT);
      continue;
    }
    Connection& c = connections_.emplace_back();
    c.fd = std::move(fd);
    try {
      c.thread = std::thread(&RemoteServer::serve, this, &c);
    } catch (const std::system_error&) {
      // No thread to serve it: the program sees its connection end.
      connections_.pop_back();
    }
  }
}

void RemoteServer::serve(Connection* connection) {
  LineReader reader(connection->fd.get());
  std::vector<std::pair<std::string, Handle>> opened;
  std::string line;
  bool first = true;
  while (reader.readLine(line)) {
    if (first && line == "EVENTS") {
      {
        std::lock_guard lock(mutex_);
        connection->events = true;
      }
      // From here on only we write; wait for the program to go away.
      while (reader.readLine(line)) {
      }
      break;
    }
    first = false;
    std::string reply;
    const bool goOn = answer(line, opened, reply);
    if (!writeAll(connection->fd.get(), reply) || !goOn) break;
  }
  {
    std::lock_guard lock(backendMutex_);
    for (const auto& entry : opened) backend_.close(entry.second);
  }
  std::lock_guard lock(mutex_);
  ::shutdown(connection->fd.get(), SHUT_RDWR);
  connection->done = true;
}

bool RemoteServer::answer(const std::string& line,
                          std::vector<std::pair<std::string, Handle>>& opened, std::string& reply) {
  const auto fields = splitFields(line);
  const auto err = [&](const std::string& text) {
    reply = "ERR " + text + '\n';
    return true;
  };
  if (!fields) return err("malformed request");
  const std::string_view verb = (*fields)[0];
  const std::size_t n = fields->size();
  const auto handleOf = [&](std::string_view path) {
    const auto it = std::find_if(opened.rbegin(), opened.rend(),
                                 [&](const auto& entry) { return entry.first == path; });
    return it == opened.rend() ? kInvalidHandle : it->second;
  };

  std::lock_guard lock(backendMutex_);
  if (verb == "HELLO" && n == 2) {
    if ((*fields)[1] != std::to_string(remote::kProtocolVersion)) return err("version 1 only");
    reply = "OK 1\n";
    return true;
  }
  if (verb == "ENUM" && n == 1) {
    for (const InterfaceInfo& info : backend_.enumerate()) {
      reply += remote::formatDevLine(info) + '\n';
    }
    reply += "END\n";
    return true;
  }
  if (verb == "BYE" && n == 1) {
    reply = "OK\n";
    return false;
  }
  if (n < 2 || !remote::isValidPath((*fields)[1])) return err("malformed request");
  const std::string path((*fields)[1]);
  if (verb == "OPEN" && n == 2) {
    std::string error;
    const Handle h = backend_.open(path, &error);
    if (h == kInvalidHandle) return err(error.empty() ? "cannot open " + path : error);
    opened.emplace_back(path, h);
    reply = "OK\n";
    return true;
  }
  if (verb == "CLOSE" && n == 2) {
    const auto it = std::find_if(opened.rbegin(), opened.rend(),
                                 [&](const auto& entry) { return entry.first == path; });
    if (it != opened.rend()) {
      backend_.close(it->second);
      opened.erase(std::next(it).base());
    }
    reply = "OK\n";
    return true;
  }
  const Handle h = handleOf(path);
  if (verb == "SETF" && n == 3) {
    const auto bytes = remote::fromHex((*fields)[2]);
    if (!bytes || bytes->empty()) return err("malformed report");
    if (h == kInvalidHandle) return err("not open: " + path);
    if (!backend_.setFeature(h, *bytes)) return err("set feature failed");
    reply = "OK\n";
    return true;
  }
  if (verb == "GETF" && n == 4) {
    const auto length = parseDecimal((*fields)[2], kMaxReportLength);
    const auto id = parseDecimal((*fields)[3], 0xFF);
    if (!length || *length == 0 || !id) return err("malformed request");
    if (h == kInvalidHandle) return err("not open: " + path);
    std::vector<std::uint8_t> report(*length);
    report[0] = static_cast<std::uint8_t>(*id);
    if (!backend_.getFeature(h, report)) return err("get feature failed");
    reply = "OK " + remote::toHex(report) + '\n';
    return true;
  }
  if (verb == "STR" && n == 3) {
    const auto index = parseDecimal((*fields)[2], 0xFF);
    if (!index) return err("malformed request");
    if (h == kInvalidHandle) return err("not open: " + path);
    const auto bytes = backend_.indexedString(h, static_cast<int>(*index));
    if (!bytes) return err("no string " + std::to_string(*index));
    reply = "OK " + remote::toHex(*bytes) + '\n';
    return true;
  }
  return err("unknown request");
}

}  // namespace vexmo::hid
