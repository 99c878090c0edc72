// Test rig: an emulator backend with mice, a recording pacer and a gmlib.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "device/gmlib.h"
#include "device/pacer.h"
#include "emulator/emulator_backend.h"

namespace vexmo::device::testing {

struct Rig {
  emu::EmulatorBackend backend;
  RecordingPacer pacer;
  std::vector<std::shared_ptr<emu::EmulatedMouse>> mice;

  std::shared_ptr<emu::EmulatedMouse> addMouse(emu::MouseConfig config = {}) {
    auto mouse = emu::EmulatedMouse::create(config, static_cast<int>(mice.size()));
    backend.addMouse(mouse);
    mice.push_back(mouse);
    return mouse;
  }
  // A gmlib after the mice are plugged (its construction discovers them).
  std::unique_ptr<gmlib> makeLib() {
    auto lib = std::make_unique<gmlib>(backend, pacer);
    pacer.clear();
    for (const auto& mouse : mice) mouse->clearTrace();
    return lib;
  }
};

// Gives other threads a chance at every pause of the handshake, so that
// traffic from two threads would interleave if the lock let it.
class YieldingPacer final : public Pacer {
 public:
  void pause(std::chrono::microseconds) override { std::this_thread::yield(); }
};

// An interface that answers feature reads from a script: each entry is the
// reply of one read, or nothing for a failing read; once the script is used
// up, reads fail. Records what was sent.
class ScriptedInterface final : public emu::EmulatedInterface {
 public:
  explicit ScriptedInterface(std::string path, std::uint16_t featureLength = 9)
      : path_(std::move(path)), featureLength_(featureLength) {}

  void script(std::vector<std::optional<Report>> replies) {
    replies_.assign(replies.begin(), replies.end());
  }
  int reads() const { return reads_; }
  const std::vector<std::vector<std::uint8_t>>& sent() const { return sent_; }

  hid::InterfaceInfo info() const override {
    hid::InterfaceInfo info;
    info.path = path_;
    info.featureReportLength = featureLength_;
    return info;
  }
  bool setFeature(std::span<const std::uint8_t> report) override {
    sent_.emplace_back(report.begin(), report.end());
    return true;
  }
  bool getFeature(std::span<std::uint8_t> report) override {
    ++reads_;
    if (replies_.empty()) return false;
    const auto reply = replies_.front();
    replies_.pop_front();
    if (!reply) return false;
    std::copy_n(reply->begin(), std::min(report.size(), reply->size()), report.begin());
    return true;
  }
  std::optional<std::vector<std::uint8_t>> indexedString(int) override { return std::nullopt; }

 private:
  std::string path_;
  std::uint16_t featureLength_;
  std::deque<std::optional<Report>> replies_;
  int reads_ = 0;
  std::vector<std::vector<std::uint8_t>> sent_;
};

}  // namespace vexmo::device::testing
