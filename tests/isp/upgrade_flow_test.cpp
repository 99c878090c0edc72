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
#include "isp/step_pacer.h"

namespace vexmo::isp {
namespace {

using emu::IspLoaderConfig;
using Failure = IspLoaderConfig::Failure;

// Counts programmingStarted calls and keeps the last percent reported; -1 means progressed was
// never called.
class CountingObserver final : public UpgradeObserver {
 public:
  void programmingStarted() override { ++starts; }
  void progressed(int percent) override { lastProgress = percent; }
  int starts = 0;
  int lastProgress = -1;
};

// Lets the library's programming thread sleep until released once progress
// has moved past the erase, so the flow sees progress stand still.
class GatePacer final : public Pacer {
 public:
  // Once progress exceeds 10, every pause of the library's thread spins until open(); below that
  // it returns at once, so the run stalls partway.
  void pause(std::chrono::microseconds) override {
    if (isp_ != nullptr && isp_->Progress() > 10) {
      while (!open_) std::this_thread::yield();
    }
  }
  void watch(const IspProgrammer* isp) { isp_ = isp; }
  void open() { open_ = true; }

 private:
  const IspProgrammer* isp_ = nullptr;
  // Atomic because open() is called from the test thread while the library's thread spins on it.
  std::atomic<bool> open_{false};
};

struct FlowCase {
  const char* name;
  std::function<void(IspLoaderConfig&)> setUp;
  bool plugged;
  UpgradeOutcome outcome;
  IspStatus status;
  int passwordCompares;  // how often the loader was asked for the password
  // How often the observer heard that programming started; a retry inside the flow does not add
  // one.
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
  // The library's own pauses are only recorded; the flow's pauses go through StepPacer, which
  // returns once the library's progress changes or the run ends.
  testing::StepPacer flowPacer(isp);
  CountingObserver observer;

  // The vendor list holds only the emulated loader's vendor ID.
  const UpgradeResult result = runUpgrade(isp, image, {config.vendorId}, flowPacer, observer);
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
    // A run that does not finish shows only 1 ms polls, without the closing 1000 ms pause.
    EXPECT_TRUE(std::all_of(pauses.begin(), pauses.end(), [](int ms) { return ms == 1; }));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, UpgradeFlowTest,
    ::testing::Values(FlowCase{"Good", [](IspLoaderConfig&) {}, true, UpgradeOutcome::Finished,
                               IspStatus::kOk, 1, 1},
                      FlowCase{"PasswordRejectedOnceIsRetried",
                               [](IspLoaderConfig& c) {
                                 // Occurrence 1 rejects only the first compare, so the flow's
                                 // retry succeeds; occurrence 0 in the next case rejects both.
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
                                 // A version the library refuses as the wrong loader: no password
                                 // compare happens, and the observer still sees one start.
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
    // Above 10 percent the library's thread is held, so the flow's pauses return at once and the
    // flow counts polls while progress stands still.
    testing::StepPacer flowPacer(isp, 10);
    CountingObserver observer;
    result = runUpgrade(isp, image, {loader->info().vendorId}, flowPacer, observer);
    stuckAt = observer.lastProgress;
    pauses = flowPacer.recorder.pausesMs();
    // The library's destructor waits for its thread, which is spinning in the gate, so opening the
    // gate here is what lets the scope end.
    gate.open();  // lets the programming thread end before the library goes
  }
  EXPECT_EQ(result.outcome, UpgradeOutcome::Failed);
  // Progress stopped after the gate closed and before completion.
  EXPECT_GT(stuckAt, 10);
  EXPECT_LT(stuckAt, 100);
  // Every poll after the last change of progress pauses 1 ms; the flow gives
  // up on the poll after the limit.
  EXPECT_GE(pauses.size(), static_cast<std::size_t>(kUpgradeIdleLimit + 1));
  EXPECT_TRUE(std::all_of(pauses.begin(), pauses.end(), [](int ms) { return ms == 1; }));
}

TEST(UpgradeFlow, AnImageForAnotherControllerIsRefusedWithItsReason) {
  const std::vector<std::uint8_t> good = emu::buildSyntheticFirmware();
  // An acceptable image gives an empty refusal.
  EXPECT_EQ(imageRefusal(good), "");
  EXPECT_EQ(imageRefusal(std::vector<std::uint8_t>(100, 0)),
            "not a firmware image: it is shorter than an image header");
  std::vector<std::uint8_t> other = good;
  other.pop_back();
  // One byte short: the message gives the controller name and the length of a good image, not the
  // length of the refused one.
  EXPECT_EQ(imageRefusal(other), "not a firmware image for this controller (SN8F2288, " +
                                     std::to_string(good.size()) + " bytes)");
}

}  // namespace
}  // namespace vexmo::isp
