// Arbitrary firmware images through LoadFirmware and, when one is accepted, a
// whole programming run against the emulated loader. Byte 0 picks how the
// rest is read (bit 0 set: edits over the synthetic image, three bytes each:
// offset high, offset low, value; clear: the image itself), byte 1 the chip.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "device/pacer.h"
#include "emulator/emulator_backend.h"
#include "emulator/isp/isp_loader.h"
#include "emulator/isp/synthetic_firmware.h"
#include "isp/firmware_image.h"
#include "isp/isp_programmer.h"

namespace {

// A pacer that neither sleeps nor keeps anything.
class NoPacer final : public vexmo::Pacer {
 public:
  void pause(std::chrono::microseconds /*duration*/) override {}
};

std::vector<std::uint8_t> imageFrom(std::uint8_t mode, std::span<const std::uint8_t> rest) {
  if ((mode & 1) == 0) return {rest.begin(), rest.end()};
  auto image = vexmo::emu::buildSyntheticFirmware();
  for (std::size_t i = 0; i + 3 <= rest.size(); i += 3) {
    const std::size_t offset = static_cast<std::size_t>(rest[i] << 8 | rest[i + 1]) % image.size();
    image[offset] = rest[i + 2];
  }
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexmo;
  if (size < 2) return 0;
  const auto image = imageFrom(data[0], std::span(data + 2, size - 2));
  const auto& chip = isp::kChipTable[data[1] % isp::kChipTable.size()];

  auto loader = std::make_shared<emu::IspLoader>();
  emu::EmulatorBackend backend;
  backend.plug(loader);
  NoPacer pacer;
  isp::IspProgrammer programmer(backend, pacer);
  programmer.SetChipName(chip.name);
  programmer.SetVendorId(loader->info().vendorId);
  programmer.SetProductId(loader->info().productId);
  programmer.SetPassword("58204736");
  if (!programmer.LoadFirmware(image)) return 0;
  if (image.size() != emu::kSyntheticImageSize) __builtin_trap();
  if (programmer.StartProgramming() != 0) __builtin_trap();
  while (!programmer.Finished()) std::this_thread::yield();

  // A run that reports success has written the blocks and the code option
  // of the image (the loader keeps its own reset words and resident area).
  if (programmer.Status() == isp::IspStatus::kOk) {
    const auto flash = loader->flash();
    const auto code = std::span(image).subspan(isp::kImageHeaderSize);
    const auto same = [&](std::size_t from, std::size_t to) {
      return std::equal(flash.begin() + from, flash.begin() + to, code.begin() + from);
    };
    if (!same(emu::kIspResetWordsSize, emu::kIspUserEnd) ||
        !same(emu::kIspCodeOptionOffset, emu::kIspFlashSize)) {
      __builtin_trap();
    }
  }
  return 0;
}
