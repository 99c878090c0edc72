// The system's HID services as the rest of the program sees them: one
// interface with several backends (Linux hidraw, the in-process emulator, the
// remote-device protocol). Standard C++ only, so the core may use it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vexmo::hid {

// One present HID interface (one top-level collection on Windows).
// Report lengths count the report id byte, as Windows reports them.
struct InterfaceInfo {
  std::string path;
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::uint16_t usagePage = 0;
  std::uint16_t usage = 0;
  std::uint16_t featureReportLength = 0;
  std::uint16_t inputReportLength = 0;

  friend bool operator==(const InterfaceInfo&, const InterfaceInfo&) = default;
};

// Something that happened on an interface: an input report of a vendor
// collection (report id first), or the interface's arrival or removal.
struct Event {
  enum class Kind { Input, Arrival, Removal };
  Kind kind = Kind::Input;
  std::string path;
  std::vector<std::uint8_t> report;  // Input only
};

using EventSink = std::function<void(const Event&)>;

// An open interface. Zero is never a valid handle.
using Handle = std::uint64_t;
inline constexpr Handle kInvalidHandle = 0;

// A hold on the lock that every process of this machine takes before talking
// to one mouse; released when destroyed. Backends whose mice no other process
// reaches hand out holds that lock nothing beyond the process.
class AccessLock {
 public:
  virtual ~AccessLock() = default;
};

// What one attempt at the access lock gave: a hold, or none because another
// process holds the lock (`busy`) or because the lock cannot be had at all.
struct AccessAttempt {
  std::unique_ptr<AccessLock> hold;
  bool busy = false;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Every interface present now, in a stable order.
  virtual std::vector<InterfaceInfo> enumerate() = 0;

  // Opens an interface path. On failure returns kInvalidHandle and, when
  // `error` is given, a message a user can act on (naming the device node
  // where there is one).
  virtual Handle open(const std::string& path, std::string* error = nullptr) = 0;
  virtual void close(Handle handle) = 0;

  // The capabilities of an open interface (its InterfaceInfo).
  virtual std::optional<InterfaceInfo> capabilities(Handle handle) = 0;

  // Sends a whole feature report, report id first.
  virtual bool setFeature(Handle handle, std::span<const std::uint8_t> report) = 0;
  // Reads a feature report of report.size() bytes; report[0] holds the report
  // id on entry and the reply (report id first) on success.
  virtual bool getFeature(Handle handle, std::span<std::uint8_t> report) = 0;

  // The raw payload bytes of the interface's indexed string descriptor
  // (without the two-byte descriptor header).
  virtual std::optional<std::vector<std::uint8_t>> indexedString(Handle handle, int index) = 0;

  // Takes, without waiting, the access lock of the mouse at interface `path`
  // for this process. A process that holds it already gets another hold (the
  // lock is released with the last one); the caller keeps its own threads
  // apart. The default locks nothing beyond the process.
  virtual AccessAttempt tryLockAccess(const std::string& /*path*/) {
    return {std::make_unique<AccessLock>(), false};
  }

  // Cancels pending I/O on the handle (a no-op for synchronous backends).
  virtual void cancelIo(Handle /*handle*/) {}

  // Delivers input reports of vendor collections and arrival and removal
  // notices, on a thread of the backend's choosing, until replaced or the
  // backend is destroyed. Pass an empty function to stop.
  virtual void setEventSink(EventSink sink) = 0;
};

// RAII for one open interface.
class OpenInterface {
 public:
  OpenInterface(Backend& backend, const std::string& path, std::string* error = nullptr)
      : backend_(backend), handle_(backend.open(path, error)) {}
  ~OpenInterface() {
    if (handle_ != kInvalidHandle) {
      backend_.cancelIo(handle_);
      backend_.close(handle_);
    }
  }
  OpenInterface(const OpenInterface&) = delete;
  OpenInterface& operator=(const OpenInterface&) = delete;

  explicit operator bool() const { return handle_ != kInvalidHandle; }
  Handle handle() const { return handle_; }

 private:
  Backend& backend_;
  Handle handle_;
};

}  // namespace vexmo::hid
