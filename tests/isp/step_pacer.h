// A pacer for the upgrade flow in tests.
#pragma once

#include <thread>

#include "device/pacer.h"
#include "isp/isp_programmer.h"

namespace vexmo::isp::testing {

// The flow's pauses: recorded, and each lasts until the library's thread has
// moved on (progress changed or the run ended), so the count of polls does
// not depend on how fast that thread runs. Above `heldAbove` percent the
// library's thread is held (GatePacer) and the pauses return at once.
class StepPacer final : public Pacer {
 public:
  explicit StepPacer(const IspProgrammer& isp, int heldAbove = 100)
      : isp_(isp), heldAbove_(heldAbove) {}
  void pause(std::chrono::microseconds duration) override {
    recorder.pause(duration);
    const int before = isp_.Progress();
    if (before > heldAbove_) return;
    while (isp_.Progress() == before && !isp_.Finished()) std::this_thread::yield();
  }
  RecordingPacer recorder;

 private:
  const IspProgrammer& isp_;
  int heldAbove_;
};

}  // namespace vexmo::isp::testing
