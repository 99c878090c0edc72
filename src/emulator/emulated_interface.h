// One emulated HID interface: what a real interface answers to feature-report
// traffic. The emulator backend serves a set of these; the mouse model and the
// ISP loader each present themselves through it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/hid/hid_backend.h"

namespace vexmo::emu {

class EmulatedInterface {
 public:
  virtual ~EmulatedInterface() = default;

  // Path, ids, usages and report lengths, as enumeration reports them.
  virtual hid::InterfaceInfo info() const = 0;

  // A feature report written by the host, report id first.
  virtual bool setFeature(std::span<const std::uint8_t> report) = 0;
  // A feature report read by the host: fill `report` (report[0] is the report id).
  virtual bool getFeature(std::span<std::uint8_t> report) = 0;
  // Raw payload of an indexed string descriptor, or nothing.
  virtual std::optional<std::vector<std::uint8_t>> indexedString(int index) = 0;
};

}  // namespace vexmo::emu
