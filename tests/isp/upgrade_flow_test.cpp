// The upgrade flow against the emulated loader: what each way a run can go
// ends as, how often the loader is asked, and the polling the flow does
// (counted through a recording pacer, so nothing here waits).
#include "isp/upgrade_flow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "emulator/emulator_backend.h"
#include "emulator/isp/isp_loader.h"
#include "emulator/isp/synthetic_firmware.h"
#include "isp/isp_protocol.h"

namespace vexmo::isp {
namespace {

using emu::IspLoaderConfig;
using Failure = IspLoaderConfig::Failure;

class CountingObserver final : public UpgradeObserver {
 public:
  void programmingStarted() override { ++starts; }
  void progressed(int percent) override { lastProgress = percent; }
  int starts = 0;
  int lastProgress = -1;
};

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

// Lets the library's programming thread sleep until released once progress
// has moved past the erase, so the flow sees progress stand still.
class GatePacer final : public Pacer {
 public:
  void pause(std::chrono::microseconds) override {
    if (isp_ != nullptr && isp_->Progress() > 10) {
      while (!open_) std::this_thread::yield();
    }
  }
  void watch(const IspProgrammer* isp) { isp_ = isp; }
  void open() { open_ = true; }

 private:
  const IspProgrammer* isp_ = nullptr;
  std::atomic<bool> open_{false};
};

struct FlowCase {
  const char* name;
  std::function<void(IspLoaderConfig&)> setUp;
  bool plugged;
  UpgradeOutcome outcome;
  IspStatus status;
  int passwordCompares;  // how often the loader was asked for the password
  int starts;
};

void PrintTo(const FlowCase& c, std::ostream* out) {
  *out << c.name;
}

class UpgradeFlowTest : public ::testing::TestWithParam<FlowCase> {};

TEST_P(UpgradeFlowTest, EndsAsTheLoaderDecides) {
  const FlowCase& c = GetParam();
  IspLoaderConfig config;
  c.setUp(config);
  auto loader = std::make_shared<emu::IspLoader>(config);
  emu::EmulatorBackend backend;
  if (c.plugged) backend.plug(loader);
  const std::vector<std::uint8_t> image = emu::buildSyntheticFirmware();
  RecordingPacer libraryPacer;
  IspProgrammer isp(backend, libraryPacer);
  StepPacer flowPacer(isp);
  CountingObserver observer;

  const UpgradeResult result = runUpgrade(isp, image, config.vendorId, flowPacer, observer);
  EXPECT_EQ(result.outcome, c.outcome);
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(loader->commandCount(cmd::kComparePassword), c.passwordCompares);
  EXPECT_EQ(observer.starts, c.starts);
  const auto pauses = flowPacer.recorder.pausesMs();
  if (c.outcome == UpgradeOutcome::Finished) {
    EXPECT_EQ(loader->flash(), std::vector<std::uint8_t>(image.begin() + 256, image.end()));
    EXPECT_EQ(observer.lastProgress, 100);
    ASSERT_FALSE(pauses.empty());
    EXPECT_EQ(pauses.back(), 1000);  // after the run, before "Upgrade finish."
  } else {
    EXPECT_TRUE(std::all_of(pauses.begin(), pauses.end(), [](int ms) { return ms == 1; }));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, UpgradeFlowTest,
    ::testing::Values(FlowCase{"Good", [](IspLoaderConfig&) {}, true, UpgradeOutcome::Finished,
                               IspStatus::kOk, 1, 1},
                      FlowCase{"PasswordRejectedOnceIsRetried",
                               [](IspLoaderConfig& c) {
                                 c.commandFaults = {{cmd::kComparePassword, 1, Failure::kRejected}};
                               },
                               true, UpgradeOutcome::Finished, IspStatus::kOk, 2, 1},
                      FlowCase{"PasswordRejectedTwiceFails",
                               [](IspLoaderConfig& c) {
                                 c.commandFaults = {{cmd::kComparePassword, 0, Failure::kRejected}};
                               },
                               true, UpgradeOutcome::Failed, IspStatus::kPasswordRejected, 2, 1},
                      FlowCase{"LoaderOfAnotherKindIsRetriedOnceThenFails",
                               [](IspLoaderConfig& c) {
                                 c.version = {0x00, 0x04, 0xEE, 0x00};
                               },
                               true, UpgradeOutcome::Failed, IspStatus::kWrongLoaderId, 0, 1},
                      FlowCase{"ChecksumThatDiffersFails",
                               [](IspLoaderConfig& c) { c.corruptByteAt = 100; }, true,
                               UpgradeOutcome::Failed, IspStatus::kChecksumMismatch, 1, 1},
                      FlowCase{"NoLoaderIsARefusalBeforeAnything", [](IspLoaderConfig&) {}, false,
                               UpgradeOutcome::Refused, IspStatus::kNoDevice, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UpgradeFlow, ProgressStandingStillForTheIdleLimitFails) {
  emu::EmulatorBackend backend;
  auto loader = std::make_shared<emu::IspLoader>();
  backend.plug(loader);
  const std::vector<std::uint8_t> image = emu::buildSyntheticFirmware();
  GatePacer gate;
  UpgradeResult result;
  int stuckAt = 0;
  std::vector<int> pauses;
  {
    IspProgrammer isp(backend, gate);
    gate.watch(&isp);
    StepPacer flowPacer(isp, 10);
    CountingObserver observer;
    result = runUpgrade(isp, image, loader->info().vendorId, flowPacer, observer);
    stuckAt = observer.lastProgress;
    pauses = flowPacer.recorder.pausesMs();
    gate.open();  // lets the programming thread end before the library goes
  }
  EXPECT_EQ(result.outcome, UpgradeOutcome::Failed);
  EXPECT_GT(stuckAt, 10);
  EXPECT_LT(stuckAt, 100);
  // Every poll after the last change of progress pauses 1 ms; the flow gives
  // up on the poll after the limit.
  EXPECT_GE(pauses.size(), static_cast<std::size_t>(kUpgradeIdleLimit + 1));
  EXPECT_TRUE(std::all_of(pauses.begin(), pauses.end(), [](int ms) { return ms == 1; }));
}

}  // namespace
}  // namespace vexmo::isp
