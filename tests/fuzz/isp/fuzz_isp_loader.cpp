// Arbitrary report traffic into the emulated ISP loader, as a program talking
// to the emulator over the remote-device protocol could send it. Each step
// takes one byte: 0 a set-feature with the next 8 bytes, 1 a get-feature,
// 2 the entry code, 3 the accepted password; other values a short report.
#include <array>
#include <cstdint>
#include <span>

#include "emulator/isp/isp_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexmo;
  if (size == 0) return 0;
  emu::IspLoader loader(
      {.startInLoader = (data[0] & 1) != 0, .codeOption = {0, 0, 0, 0, 0, 0, data[0], 0}});
  std::span<const std::uint8_t> in(data + 1, size - 1);
  std::array<std::uint8_t, isp::kReportSize> report{};
  auto send = [&](std::span<const std::uint8_t> body) {
    report.fill(0);
    std::copy(body.begin(), body.end(), report.begin() + 1);
    loader.setFeature(report);
  };
  while (!in.empty()) {
    const std::uint8_t op = in.front();
    in = in.subspan(1);
    switch (op % 5) {
      case 0: {
        const auto body = in.first(std::min(in.size(), isp::kBodySize));
        in = in.subspan(body.size());
        send(body);
        break;
      }
      case 1:
        loader.getFeature(report);
        break;
      case 2:
        send(isp::kEntryCode);
        break;
      case 3:
        send(std::array<std::uint8_t, 8>{0x02, 0xAA, 0x55, 0x00, 0x58, 0x20, 0x47, 0x36});
        break;
      default:
        loader.setFeature(std::span(report).first(op % report.size()));
        break;
    }
  }
  if (loader.flash().size() != emu::kIspFlashSize) __builtin_trap();
  return 0;
}
