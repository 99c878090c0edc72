// Discovery and the memory probe: the parts of `gmlib` that speak the vendor
// command set (identification, the product preamble, memory reads and writes).
// They live apart from the transport so that the transport does not depend on
// the commands built on top of it.
#include <algorithm>
#include <array>
#include <cstring>

#include "device/commands.h"
#include "device/gmlib.h"

namespace vexmo::device {

std::optional<_DEVICE_> gmlib::identifyInterface(const hid::InterfaceInfo& info) {
  const Access access = this->access(info.path);
  if (!access) return std::nullopt;
  std::string error;
  hid::OpenInterface device(backend_, info.path, &error);
  if (!device) {
    // One node may list several collections: its message counts once.
    if (info.featureReportLength == kReportLength && !error.empty() &&
        std::ranges::find(discoveryProblems_, error) == discoveryProblems_.end()) {
      discoveryProblems_.push_back(std::move(error));
    }
    return std::nullopt;
  }
  const auto caps = backend_.capabilities(device.handle());
  if (!caps || caps->featureReportLength != kReportLength) return std::nullopt;

  const auto product = backend_.indexedString(device.handle(), kProductStringIndex);
  if (product && product->size() >= 4 && std::memcmp(product->data(), "QZ-1", 4) == 0) {
    productPreamble(*this, device.handle());
  }
  const auto identity = backend_.indexedString(device.handle(), kIdentityStringIndex);
  if (!identity || identity->size() < 2 || (*identity)[0] != 'V' || (*identity)[1] != '4') {
    return std::nullopt;
  }
  const auto reply = identify(*this, device.handle());
  if (!reply || std::ranges::find(kIdentifyAnswers, (*reply)[2]) == std::end(kIdentifyAnswers)) {
    return std::nullopt;
  }
  // The identity string is read into a zeroed buffer: bytes the mouse does
  // not send count as 0.
  std::array<std::uint8_t, 8> bytes{};
  std::copy_n(identity->begin(), std::min(identity->size(), bytes.size()), bytes.begin());
  _DEVICE_ entry;
  entry.path = info.path;
  entry.firmware = bytes[2];
  entry.family = bytes[3];
  entry.sensorClass = bytes[4];
  entry.dpiStep = bytes[5];
  entry.maxDpiSteps = bytes[7];
  return entry;
}

void gmlib::rediscover() {
  std::lock_guard guard(lock_);
  devices_.clear();
  discoveryProblems_.clear();
  for (const auto& info : backend_.enumerate()) {
    if (auto entry = identifyInterface(info)) devices_.push_back(std::move(*entry));
  }
}

std::vector<std::string> gmlib::discoveryProblems() const {
  std::lock_guard guard(lock_);
  return discoveryProblems_;
}

std::optional<std::uint16_t> gmlib::probeMemory(const std::string& devicePath) {
  // The id written here comes from the read before it, with no other process
  // in between.
  const Access access = this->access(devicePath);
  if (!access) return std::nullopt;
  Report reply{};
  if (!readMemory(*this, devicePath, kDeviceIdAddress, reply)) return std::nullopt;
  auto id = static_cast<std::uint16_t>(reply[3] * 256 + reply[2]);
  if (reply[4] != kTrailer) {
    id = static_cast<std::uint16_t>(idRandom_() & 0xFFFF);
    writeMemoryWord(*this, devicePath, kDeviceIdAddress, id & 0xFF, id >> 8);
    pacer_.pauseMs(2);
    writeMemoryByte(*this, devicePath, kDeviceIdMarkerAddress, kTrailer);
    pacer_.pauseMs(10);
  }
  int memorySize = kSmallestMemory;
  for (int size = kSmallestMemory; size <= kLargestMemory; size += 0x1000) {
    Report mirror{};
    if (readMemory(*this, devicePath, static_cast<std::uint32_t>(size - 4), mirror) &&
        mirror[4] == kTrailer && mirror[3] == (id >> 8) && mirror[2] == (id & 0xFF)) {
      memorySize = size;
      break;
    }
  }
  for (auto& entry : devices_) {
    if (entry.path == devicePath) {
      entry.memorySize = memorySize;
      break;
    }
  }
  return id;
}

}  // namespace vexmo::device
