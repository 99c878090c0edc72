/*
 * Implements the transport and the device-list queries of gmlib. `access` takes the recursive
 * device-access lock and then polls the lock shared across processes. `sendCommand` opens an
 * interface, checks its report length and hands it to `exchangeReport`, which runs the busy/ready
 * handshake under the same lock. The list members read or edit `devices_` under `lock_`. They
 * match paths exactly, except `removeDevice`, which ignores ASCII case.
 */
#include "device/gmlib.h"

#include <algorithm>
#include <chrono>

#include "common/ascii_case.h"
#include "device/families.h"

namespace vexmo::device {
namespace {

// Byte 0 is the report id: clearing it asks for report 0 on every feature read, whether the buffer
// holds the status or the reply.
bool readFeature(hid::Backend& backend, hid::Handle handle, std::span<std::uint8_t> buffer) {
  buffer[0] = 0;
  return backend.getFeature(handle, buffer);
}

}  // namespace

gmlib::gmlib(hid::Backend& backend, Pacer& pacer, bool discoverNow)
    : backend_(backend),
      pacer_(pacer),
      idRandom_(static_cast<std::uint_fast32_t>(
          std::chrono::steady_clock::now().time_since_epoch().count())) {
  if (discoverNow) rediscover();
}

gmlib::~gmlib() = default;

gmlib::Access gmlib::access(const std::string& devicePath) {
  // The device-access lock is taken before the first attempt and moves into the returned Access
  // even when the wait is given up, so other threads of this process stay blocked while it waits
  // on another process.
  std::unique_lock guard(lock_);
  int waitedMs = 0;
  for (;;) {
    hid::AccessAttempt attempt = backend_.tryLockAccess(devicePath);
    // A lock that cannot be had at all (no such interface) stops no one: the
    // open that follows reports the problem.
    if (attempt.hold) return Access(std::move(guard), std::move(attempt.hold));
    if (!attempt.busy) return Access(std::move(guard), std::make_unique<hid::AccessLock>());
    // The wait function sees the time waited so far: 0 at the first busy attempt, then 20, 40 and
    // so on. With no wait function set, the loop polls until the lock frees.
    if (accessWait_ && !accessWait_(waitedMs)) return Access(std::move(guard), nullptr);
    pacer_.pauseMs(kAccessPollMs);
    waitedMs += kAccessPollMs;
  }
}

std::unique_ptr<hid::AccessLock> gmlib::holdAcrossProcesses(const std::string& devicePath) {
  // The temporary Access is destroyed at the end of this statement, releasing the device-access
  // lock; only the shared lock is handed out.
  return access(devicePath).hold_;
}

void gmlib::setAccessWait(AccessWait wait) {
  std::lock_guard guard(lock_);
  accessWait_ = std::move(wait);
}

bool gmlib::exchangeReport(std::span<std::uint8_t> request, std::span<std::uint8_t> reply,
                           hid::Handle handle, std::size_t length, int delayMs) {
  std::lock_guard guard(lock_);
  // A length under 2 is refused because the handshake reads status byte 1; the handshake sees only
  // the first `length` bytes of each buffer.
  const bool ok = length >= 2 && request.size() >= length && reply.size() >= length &&
                  handshake(request.first(length), reply.first(length), handle, delayMs);
  // Runs after every outcome, also when the length check skipped the handshake.
  backend_.cancelIo(handle);
  return ok;
}

bool gmlib::handshake(std::span<std::uint8_t> request, std::span<std::uint8_t> reply,
                      hid::Handle handle, int delayMs) {
  // The status read uses a buffer of the request's size, so it asks for the same report length.
  std::vector<std::uint8_t> status(request.size());
  bool idle = false;
  for (int attempt = 0; attempt < kIdleAttempts && !idle; ++attempt) {
    idle = readFeature(backend_, handle, status) && (status[1] & kStatusBusy) == 0;
    if (!idle && attempt + 1 < kIdleAttempts) pacer_.pauseMs(kPollPauseMs);
  }
  if (!idle) return false;

  // Commands with a delay above 4 ms get 2 ms before the write and 3 ms after the reply, others 1
  // ms each; for example, delayMs 10 pauses 2, then 10, then 3 ms.
  pacer_.pauseMs(delayMs > 4 ? 2 : 1);
  request[0] = 0;
  backend_.setFeature(handle, request);  // the reply poll decides
  if (delayMs > 0) pacer_.pauseMs(delayMs);

  for (int attempt = 0; attempt < kReplyAttempts; ++attempt) {
    if (readFeature(backend_, handle, reply) && (reply[1] & kStatusReady) != 0) {
      reply[1] &= 0x3F;
      pacer_.pauseMs(delayMs > 4 ? 3 : 1);
      return true;
    }
    // No pause follows the last attempt, so a silent mouse costs 200 pauses of 4 ms plus the
    // reads.
    if (attempt + 1 < kReplyAttempts) pacer_.pauseMs(kPollPauseMs);
  }
  return false;
}

bool gmlib::sendCommand(const std::string& devicePath, std::span<std::uint8_t> request,
                        std::span<std::uint8_t> reply, int delayMs) {
  const Access access = this->access(devicePath);
  // When the wait for another process was given up, the interface is never opened.
  if (!access) return false;
  hid::OpenInterface device(backend_, devicePath);
  if (!device) return false;
  const auto caps = backend_.capabilities(device.handle());
  if (!caps || caps->featureReportLength != kReportLength) return false;
  return exchangeReport(request, reply, device.handle(), kReportLength, delayMs);
}

const _DEVICE_* gmlib::find(const std::string& devicePath) const {
  // Callers must hold `lock_`: the pointer points into `devices_` and is valid only until the list
  // changes.
  const auto it = std::ranges::find(devices_, devicePath, &_DEVICE_::path);
  return it == devices_.end() ? nullptr : &*it;
}

std::optional<DeviceLimits> gmlib::deviceLimits(const std::string& devicePath) const {
  std::lock_guard guard(lock_);
  const auto* entry = find(devicePath);
  if (entry == nullptr) return std::nullopt;
  DeviceLimits limits;
  limits.dpiStep = entry->dpiStep;
  limits.sensorClass = entry->sensorClass;
  const Family& family = familyOf(entry->family);
  limits.angleSnap = entry->sensorClass == family.angleSnapSensorClass;
  // For example, a class-0 sensor gets 32; family 9 at firmware 46 or later takes the identity's
  // maxDpiSteps; otherwise class 1 gets 63 and any other class 56.
  if (entry->sensorClass == 0) {
    limits.maxSteps = 32;
  } else if (family.reportedMaxStepsFrom > 0 && entry->firmware >= family.reportedMaxStepsFrom) {
    limits.maxSteps = entry->maxDpiSteps;
  } else if (entry->sensorClass == 1) {
    limits.maxSteps = 63;
  } else {
    limits.maxSteps = 56;
  }
  return limits;
}

int gmlib::deviceFamily(const std::string& devicePath) const {
  std::lock_guard guard(lock_);
  const auto* entry = find(devicePath);
  // An unknown path reads as 0, the same as the code of the first family row.
  return entry == nullptr ? 0 : entry->family;
}

int gmlib::deviceFirmware(const std::string& devicePath) const {
  std::lock_guard guard(lock_);
  const auto* entry = find(devicePath);
  return entry == nullptr ? 0 : entry->firmware;
}

bool gmlib::removeDevice(const std::string& devicePath) {
  std::lock_guard guard(lock_);
  const auto it = std::ranges::find_if(devices_, [&](const _DEVICE_& entry) {
    // Unlike `find`, this match ignores ASCII case, so a notice path with different letter case
    // still removes the entry.
    return equalsIgnoringAsciiCase(entry.path, devicePath);
  });
  if (it == devices_.end()) return false;
  devices_.erase(it);
  return true;
}

std::string gmlib::devicePathAt(std::size_t index) const {
  std::lock_guard guard(lock_);
  return index < devices_.size() ? devices_[index].path : std::string();
}

std::vector<_DEVICE_> gmlib::devices() const {
  std::lock_guard guard(lock_);
  return devices_;
}

std::size_t gmlib::deviceCount() const {
  std::lock_guard guard(lock_);
  return devices_.size();
}

std::optional<_DEVICE_> gmlib::findDevice(const std::string& devicePath) const {
  std::lock_guard guard(lock_);
  const auto* entry = find(devicePath);
  return entry == nullptr ? std::nullopt : std::optional<_DEVICE_>(*entry);
}

}  // namespace vexmo::device
