// Whatever a device answers (identity strings, feature report replies,
// notification input reports) goes through discovery, the probe and the
// command decoders without harm.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

#include "device/commands.h"
#include "device/gmlib.h"
#include "device/notification.h"
#include "device/pacer.h"
#include "emulator/emulator_backend.h"

namespace {

using namespace vexmo;

// An interface whose every answer comes from the fuzzer's bytes.
class FuzzedInterface final : public emu::EmulatedInterface {
 public:
  // `data` is a view into the fuzzer's buffer, so the interface must not outlive the call that
  // received the buffer.
  FuzzedInterface(std::span<const std::uint8_t> data, std::uint16_t featureLength)
      : data_(data), featureLength_(featureLength) {}

  hid::InterfaceInfo info() const override {
    hid::InterfaceInfo info;
    info.path = "fuzz#mi_01&col02";
    info.featureReportLength = featureLength_;
    return info;
  }
  // Each send uses one byte: 0xEE fails it. Once the data has run out, take(1) yields 0xEE, so
  // every later send fails.
  bool setFeature(std::span<const std::uint8_t>) override { return take(1)[0] != 0xEE; }
  // Uses as many bytes as the report holds. Running short, or a first byte of 0xEE, fails the read
  // and leaves the report untouched.
  bool getFeature(std::span<std::uint8_t> report) override {
    const auto bytes = take(report.size());
    if (bytes.empty() || bytes[0] == 0xEE) return false;
    std::copy(bytes.begin(), bytes.end(), report.begin());
    return true;
  }
  // One length byte, capped at 126, then that many string bytes. A length of 0 gives an empty
  // string rather than a failure.
  std::optional<std::vector<std::uint8_t>> indexedString(int) override {
    const auto length = take(1);
    if (length.empty() || length[0] == 0xEE) return std::nullopt;
    const auto bytes = take(std::min<std::size_t>(length[0], 126));
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  }

 private:
  // The next `count` bytes, or nothing when the data has run out.
  std::span<const std::uint8_t> take(std::size_t count) {
    // A short read empties the rest of the data, so every later call fails too. For count 1 the
    // result is the one-byte 0xEE, so callers that read [0] stay in bounds.
    if (data_.size() < count || count == 0) {
      static const std::uint8_t kFail[1] = {0xEE};
      data_ = {};
      return count == 1 ? std::span<const std::uint8_t>(kFail) : std::span<const std::uint8_t>();
    }
    const auto out = data_.first(count);
    data_ = data_.subspan(count);
    return out;
  }

  std::span<const std::uint8_t> data_;
  std::uint16_t featureLength_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  (void)device::parseNotification(bytes);
  // Needs byte 0 for the settings plus at least one byte of replies.
  if (size < 2) return 0;

  emu::EmulatorBackend backend;
  // Byte 0's low bit picks a feature length of 9 or 8, and byte 0 also sets the write length
  // below. The remaining bytes feed the replies in order.
  auto iface = std::make_shared<FuzzedInterface>(bytes.subspan(1), bytes[0] & 1 ? 9 : 8);
  backend.plug(iface);
  RecordingPacer pacer;
  device::gmlib lib(backend, pacer);
  const std::string path = iface->info().path;
  (void)lib.probeMemory(path);
  (void)lib.deviceLimits(path);
  (void)device::readDpiLevel(lib, path, 1);
  (void)device::readButton(lib, path, 2, 3);
  (void)device::readProfile(lib, path);
  (void)device::readDpiIndex(lib, path);
  (void)device::readMacroEnd(lib, path);
  (void)device::readTag(lib, path);
  // bytes[0] % 33 writes between 0 and 32 zero bytes at 0x0800.
  const std::uint8_t block[32] = {};
  (void)device::writeMemory(lib, path, 0x0800, std::span(block).first(bytes[0] % 33));
  return 0;
}
