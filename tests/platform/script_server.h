// A device side for protocol tests that answers each request line with
// whatever the test scripts, records the requests, and can push lines on
// event connections.
#pragma once

#include <sys/socket.h>

#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/hid/unix_socket.h"

namespace vexmo::hid::test {

class ScriptServer {
 public:
  // The reply for a request (LF-ended lines), or nothing to close the connection.
  using Responder = std::function<std::optional<std::string>(const std::string& request)>;

  ScriptServer(std::string path, Responder responder)
      : path_(std::move(path)), responder_(std::move(responder)) {
    listener_ = listenUnix(path_, nullptr);
    accept_ = std::thread([this] { acceptLoop(); });
  }
  ~ScriptServer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      ::shutdown(listener_.get(), SHUT_RDWR);
      for (auto& c : connections_) ::shutdown(c.fd.get(), SHUT_RDWR);
    }
    accept_.join();
    for (auto& c : connections_) c.thread.join();
  }

  std::vector<std::string> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  // Ends the event connection (the program may open a new one).
  void dropEvents() {
    std::lock_guard lock(mutex_);
    if (eventFd_ >= 0) ::shutdown(eventFd_, SHUT_RDWR);
    eventFd_ = -1;
  }
  bool hasEvents() const {
    std::lock_guard lock(mutex_);
    return eventFd_ >= 0;
  }
  // Waits until an event connection is there, then writes `line` to it.
  void pushEvent(const std::string& line) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return eventFd_ >= 0; });
    writeAll(eventFd_, line);
  }

 private:
  struct Connection {
    UniqueFd fd;
    std::thread thread;
  };

  void acceptLoop() {
    while (true) {
      UniqueFd fd(::accept(listener_.get(), nullptr, nullptr));
      std::lock_guard lock(mutex_);
      if (stopping_ || !fd) return;
      Connection& c = connections_.emplace_back();
      c.fd = std::move(fd);
      c.thread = std::thread([this, &c] { serve(c.fd.get()); });
    }
  }
  void serve(int fd) {
    LineReader reader(fd);
    std::string line;
    while (reader.readLine(line)) {
      if (line == "EVENTS") {
        std::lock_guard lock(mutex_);
        eventFd_ = fd;
        changed_.notify_all();
        continue;
      }
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(line);
      }
      const auto reply = responder_(line);
      if (!reply) {
        ::shutdown(fd, SHUT_RDWR);
        return;
      }
      writeAll(fd, *reply);
    }
  }

  std::string path_;
  Responder responder_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  UniqueFd listener_;
  std::thread accept_;
  std::list<Connection> connections_;
  std::vector<std::string> requests_;
  int eventFd_ = -1;
  bool stopping_ = false;
};

}  // namespace vexmo::hid::test
