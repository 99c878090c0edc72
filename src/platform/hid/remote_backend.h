// The HID services of a device side reached over the remote-device protocol:
// a command connection (HELLO, ENUM, OPEN, CLOSE, SETF, GETF, STR, BYE) and,
// once an event sink is set, an event connection (EVENTS).
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/hid/file_lock.h"
#include "platform/hid/hid_backend.h"
#include "platform/hid/unix_socket.h"

namespace vexmo::hid {

class RemoteBackend final : public Backend {
 public:
  // Every request must be answered within this, far above the longest a
  // device side takes (a feature-report exchange of a mouse); past it the
  // operation fails and the connection is dropped.
  static constexpr std::chrono::milliseconds kRequestTimeout{10'000};

  explicit RemoteBackend(std::string socketPath,
                         std::chrono::milliseconds requestTimeout = kRequestTimeout);
  ~RemoteBackend() override;

  // Connects and greets the device side now (otherwise the first operation
  // does). False, with the reason, when the source is unusable.
  bool connect(std::string* error);

  std::vector<InterfaceInfo> enumerate() override;
  Handle open(const std::string& path, std::string* error = nullptr) override;
  void close(Handle handle) override;
  std::optional<InterfaceInfo> capabilities(Handle handle) override;
  bool setFeature(Handle handle, std::span<const std::uint8_t> report) override;
  bool getFeature(Handle handle, std::span<std::uint8_t> report) override;
  std::optional<std::vector<std::uint8_t>> indexedString(Handle handle, int index) override;
  // An flock on "<socket path>.lock": one lock for every mouse behind the
  // socket, shared by every client of this machine.
  AccessAttempt tryLockAccess(const std::string& path) override;
  void setEventSink(EventSink sink) override;

 private:
  struct Open {
    std::string path;
    std::uint64_t connection;  // the command connection it was opened on
  };

  // All of these run with commandMutex_ held.
  bool ensureConnectedLocked(std::string* error);
  void dropConnectionLocked();
  // Sends one request line and reads one reply line.
  std::optional<std::string> roundTripLocked(const std::string& request, std::string* error);
  std::optional<std::string> pathOfLocked(Handle handle);
  std::vector<InterfaceInfo> enumerateLocked();

  void startEventsLocked();
  void eventLoop(UniqueFd fd);
  void deliver(const Event& event);

  // Why the last reply did not come ("closed the connection", "did not
  // answer within 10 s").
  std::string lostReplyText() const;

  const std::string socketPath_;
  const std::chrono::milliseconds requestTimeout_;
  FileLocks locks_;

  std::mutex commandMutex_;
  UniqueFd command_;
  std::unique_ptr<LineReader> reader_;
  std::uint64_t connection_ = 0;  // counts command connections made
  std::map<Handle, Open> handles_;
  Handle nextHandle_ = 1;
  std::vector<InterfaceInfo> lastEnumeration_;

  // Event connection.
  std::recursive_mutex sinkMutex_;  // held while the sink runs, so a replaced sink is never called
  EventSink sink_;
  std::mutex eventsMutex_;
  std::thread eventThread_;
  int eventFd_ = -1;  // the live event socket, for shutdown; guarded by eventsMutex_
  std::atomic<bool> eventsRunning_{false};
  std::atomic<bool> hasSink_{false};
  bool stopping_ = false;  // guarded by eventsMutex_
};

}  // namespace vexmo::hid
