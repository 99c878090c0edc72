// Serves any Backend over the remote-device protocol on a Unix-domain socket:
// one thread per connection; command connections get the requests answered
// from the backend, event connections get the backend's events (and any
// published by the owner) as INPUT, ARRIVE and REMOVE lines.
#pragma once

#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/hid/hid_backend.h"
#include "platform/hid/unix_socket.h"

namespace vexmo::hid {

class RemoteServer {
 public:
  // Connections beyond this many are told so and closed.
  static constexpr std::size_t kMaxConnections = 64;

  explicit RemoteServer(Backend& backend, std::size_t maxConnections = kMaxConnections);
  ~RemoteServer();
  RemoteServer(const RemoteServer&) = delete;
  RemoteServer& operator=(const RemoteServer&) = delete;

  // Listens at `socketPath` and takes over the backend's event sink.
  bool start(const std::string& socketPath, std::string* error);
  // Closes every connection (closing the handles they hold) and stops listening.
  void stop();

  // Sends an event to every event connection.
  void publish(const Event& event);

  // Event connections open now (an event published before a program's
  // EVENTS has been read does not reach that program).
  std::size_t eventConnectionCount() const;

 private:
  struct Connection {
    UniqueFd fd;
    std::thread thread;
    bool events = false;  // an EVENTS connection; guarded by mutex_
    bool done = false;    // the thread has finished; guarded by mutex_
  };

  void acceptLoop();
  void serve(Connection* connection);
  // Answers one request line; false ends the connection (after BYE).
  bool answer(const std::string& line, std::vector<std::pair<std::string, Handle>>& opened,
              std::string& reply);
  void reapLocked();

  Backend& backend_;
  const std::size_t maxConnections_;
  std::mutex backendMutex_;  // one request at a time reaches the backend
  mutable std::mutex mutex_;
  UniqueFd listener_;
  std::thread acceptThread_;
  bool stopping_ = false;
  std::condition_variable stopped_;  // wakes an accept loop waiting to retry
  std::list<Connection> connections_;
};

}  // namespace vexmo::hid
