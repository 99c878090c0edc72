// The device-access object: the process-wide lock that serialises all mouse
// traffic, the busy/ready handshake of one exchange, and the list of detected
// mice with their identification and memory probe.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "device/pacer.h"
#include "device/report.h"
#include "platform/hid/hid_backend.h"

namespace vexmo::device {

// One detected mouse. The fields come from the identity string (indexed
// string 120) of its vendor interface, except `memorySize`, which the memory
// probe fills in.
struct _DEVICE_ {
  std::string path;      // interface path; names the mouse in every command
  int sensorClass = 0;   // 0 or 1: DPI range and angle snapping
  int family = 0;        // model family code
  int dpiStep = 100;     // DPI per step of the DPI values
  int firmware = 0;      // firmware version number
  int memorySize = 0;    // bytes, 0x2000 to 0x8000; 0 until probed
  int maxDpiSteps = 56;  // largest DPI value in steps

  friend bool operator==(const _DEVICE_&, const _DEVICE_&) = default;
};

// What `deviceLimits` reports for a listed mouse.
struct DeviceLimits {
  int maxSteps = 0;
  int dpiStep = 100;
  int sensorClass = 0;
  bool angleSnap = false;  // the mouse has angle snapping (families.h)
};

// Transport constants: poll counts and pauses of one exchange.
inline constexpr int kIdleAttempts = 21;
inline constexpr int kReplyAttempts = 201;
inline constexpr int kPollPauseMs = 4;
// Pause between attempts at a mouse another process is using.
inline constexpr int kAccessPollMs = 20;

// Memory probe constants.
inline constexpr std::uint16_t kDeviceIdAddress = 0xFFFC;
inline constexpr std::uint16_t kDeviceIdMarkerAddress = 0xFFFE;
inline constexpr int kSmallestMemory = 0x2000;
inline constexpr int kLargestMemory = 0x8000;

// Indexed strings discovery reads: the identity ("V4" and the values of an
// entry) and the product string ("QZ-1" asks for the preamble).
inline constexpr int kIdentityStringIndex = 120;
inline constexpr int kProductStringIndex = 199;

// Called while another process holds a mouse's access lock, with the time
// waited so far; returns false to stop waiting.
using AccessWait = std::function<bool(int waitedMs)>;

class gmlib {
 public:
  // Holds the device-access lock and, for one mouse, the lock that all
  // processes of the machine share, until destroyed. False when the wait for
  // the shared lock was given up: then nothing may be sent to that mouse.
  class Access {
   public:
    explicit operator bool() const { return hold_ != nullptr; }

   private:
    friend class gmlib;
    Access(std::unique_lock<std::recursive_mutex> guard, std::unique_ptr<hid::AccessLock> hold)
        : guard_(std::move(guard)), hold_(std::move(hold)) {}

    std::unique_lock<std::recursive_mutex> guard_;
    std::unique_ptr<hid::AccessLock> hold_;
  };

  // Runs the first discovery unless `discoverNow` is false.
  gmlib(hid::Backend& backend, Pacer& pacer, bool discoverNow = true);
  virtual ~gmlib();
  gmlib(const gmlib&) = delete;
  gmlib& operator=(const gmlib&) = delete;

  hid::Backend& backend() { return backend_; }
  Pacer& pacer() { return pacer_; }

  // The device-access lock. Every exchange and every access to the device
  // list takes it; it is recursive, so a holder may call any operation here.
  std::recursive_mutex& lock() { return lock_; }

  // Takes the device-access lock and the shared lock of the mouse at
  // `devicePath`, waiting (in kAccessPollMs pauses) while another process
  // holds it and the wait function agrees. Every exchange takes it; a
  // sequence that must not be interleaved with another process (the probe,
  // a memory write with its commit, a whole-mouse operation) holds it around
  // all of its exchanges.
  [[nodiscard]] Access access(const std::string& devicePath);
  // The shared lock alone, held until the result is destroyed (nothing when
  // the wait was given up): a program that runs one operation and ends keeps
  // other processes away from the mouse for all of it, while its own
  // threads still take turns exchange by exchange.
  [[nodiscard]] std::unique_ptr<hid::AccessLock> holdAcrossProcesses(const std::string& devicePath);
  // How to wait for a mouse another process is using; the default waits for
  // as long as it takes.
  void setAccessWait(AccessWait wait);

  // One busy/ready handshake on an open handle: wait until the mouse is idle
  // (21 reads, 4 ms apart), send `request`, wait `delayMs`, poll for the
  // ready reply (201 reads, 4 ms apart). On success the reply, with bits 6
  // and 7 of byte 1 cleared, is in `reply`. `request` and `reply` may be the
  // same buffer; both must hold at least `length` bytes. Byte 0 of each is
  // set to the report id 0.
  bool exchangeReport(std::span<std::uint8_t> request, std::span<std::uint8_t> reply,
                      hid::Handle handle, std::size_t length, int delayMs);

  // Opens `devicePath`, checks that its feature report length is 9, runs one
  // exchange and closes it. This is how every command reaches a mouse.
  bool sendCommand(const std::string& devicePath, std::span<std::uint8_t> request,
                   std::span<std::uint8_t> reply, int delayMs);
  bool sendCommand(const std::string& devicePath, Report& request, Report& reply, int delayMs) {
    return sendCommand(devicePath, std::span<std::uint8_t>(request), std::span<std::uint8_t>(reply),
                       delayMs);
  }

  // Rebuilds the device list from every present interface that answers the
  // vendor identification. Holds the lock for its whole run. Discovery and the
  // memory probe speak the vendor command set and are defined in discovery.cpp.
  void rediscover();
  // Why the last discovery left out interfaces that may be mice: the open
  // errors (naming the node and how to get access) of interfaces with the
  // mice's feature report length that could not be opened.
  std::vector<std::string> discoveryProblems() const;

  // Learns the memory size of the mouse at `devicePath` and stores it in its
  // entry; gives the mouse a random device id (with its marker) when it has
  // none. Returns the device id, or nothing when the id could not be read:
  // then nothing is written to the mouse and the entry is left unchanged.
  std::optional<std::uint16_t> probeMemory(const std::string& devicePath);

  // The DPI limits of the listed mouse at `devicePath`, or nothing.
  std::optional<DeviceLimits> deviceLimits(const std::string& devicePath) const;
  // Family and firmware of the listed mouse; 0 when no entry matches.
  int deviceFamily(const std::string& devicePath) const;
  int deviceFirmware(const std::string& devicePath) const;
  // Removes the first entry whose path equals `devicePath` ignoring case.
  bool removeDevice(const std::string& devicePath);
  // The path of entry `index`; empty when there is no such entry.
  std::string devicePathAt(std::size_t index) const;

  // A copy of the device list, in enumeration order.
  std::vector<_DEVICE_> devices() const;
  std::size_t deviceCount() const;
  std::optional<_DEVICE_> findDevice(const std::string& devicePath) const;

 private:
  bool handshake(std::span<std::uint8_t> request, std::span<std::uint8_t> reply, hid::Handle handle,
                 int delayMs);
  std::optional<_DEVICE_> identifyInterface(const hid::InterfaceInfo& info);
  const _DEVICE_* find(const std::string& devicePath) const;

  hid::Backend& backend_;
  Pacer& pacer_;
  mutable std::recursive_mutex lock_;
  std::vector<_DEVICE_> devices_;               // guarded by lock_
  std::vector<std::string> discoveryProblems_;  // guarded by lock_
  std::minstd_rand idRandom_;                   // guarded by lock_
  AccessWait accessWait_;                       // guarded by lock_
};

}  // namespace vexmo::device
