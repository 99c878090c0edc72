// A mouse whose controller has the SN8F2288 programming loader: its vendor
// interface answers as the mouse until the loader's entry report arrives, and
// as the loader from then until the loader returns to user mode.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "emulator/emulated_mouse.h"
#include "emulator/emulator_backend.h"
#include "emulator/isp/isp_loader.h"

namespace vexmo::emu {

class MouseWithLoader final : public EmulatedInterface {
 public:
  MouseWithLoader(std::shared_ptr<EmulatedInterface> mouse, std::shared_ptr<IspLoader> loader);

  hid::InterfaceInfo info() const override;
  bool setFeature(std::span<const std::uint8_t> report) override;
  bool getFeature(std::span<std::uint8_t> report) override;
  std::optional<std::vector<std::uint8_t>> indexedString(int index) override;

  IspLoader& loader() const { return *loader_; }

 private:
  std::shared_ptr<EmulatedInterface> mouse_;
  std::shared_ptr<IspLoader> loader_;
};

// The mouse's interfaces with a loader (the mouse's ids and feature report
// length) behind the vendor interface.
std::vector<std::shared_ptr<EmulatedInterface>> fitIspLoader(
    const std::shared_ptr<EmulatedMouse>& mouse);

// Adds `mouse` to `backend` with the loader behind its vendor interface; a
// stranded controller (IspController::kSn8f2288Stranded) is listed as the
// loader alone, with the loader's ids, until a programming run has returned
// it to user mode, and then as the mouse again.
void addMouseWithLoader(EmulatorBackend& backend, const std::shared_ptr<EmulatedMouse>& mouse);

// createEmulatorBackend for data files whose mice may have a loader
// (`isp = sn8f2288`).
std::unique_ptr<EmulatorBackend> createEmulatorBackendWithLoaders(const std::string& configFile,
                                                                  std::string* error);

}  // namespace vexmo::emu
