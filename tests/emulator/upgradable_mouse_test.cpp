// A mouse whose data file gives it the controller's loader, from the backend
// up to a whole vexmoctl upgrade through `--hid emulator:FILE`.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "cli/cli_rig.h"
#include "cli/vexmoctl.h"
#include "device/pacer.h"
#include "emulator/isp/mouse_with_loader.h"
#include "emulator/isp/synthetic_firmware.h"
#include "isp/isp_protocol.h"
#include "isp/step_pacer.h"
#include "isp/upgrade_flow.h"

namespace vexmo::emu {
namespace {

const std::string kUpgradable = VEXMO_TEST_DATA "/emulator/upgradable.ini";

std::vector<std::uint8_t> entryReport() {
  std::vector<std::uint8_t> report(isp::kReportSize, 0);
  std::ranges::copy(isp::kEntryCode, report.begin() + 1);
  return report;
}

TEST(UpgradableMouse, DataFileGivesTheVendorInterfaceALoader) {
  std::string error;
  auto backend = createEmulatorBackendWithLoaders(kUpgradable, &error);
  ASSERT_TRUE(backend) << error;
  ASSERT_EQ(backend->mice().size(), 1u);
  const auto mouse = backend->mice()[0];
  EXPECT_EQ(mouse->config().firmware, 50);
  EXPECT_EQ(mouse->config().isp, IspController::kSn8f2288);
  // Same four interfaces, same ids, as the mouse without a loader.
  const auto listed = backend->enumerate();
  ASSERT_EQ(listed.size(), 4u);
  for (std::size_t i = 0; i < listed.size(); ++i) {
    EXPECT_EQ(listed[i].path, mouse->paths()[i]);
    EXPECT_EQ(listed[i].vendorId, kMouseVendorId);
    EXPECT_EQ(listed[i].productId, kMouseProductId);
  }
}

// The mouse answers until the entry report, the loader after; an unplugged
// and replugged mouse still has its loader.
TEST(UpgradableMouse, EntryReportReachesTheLoaderAcrossReplugs) {
  EmulatorBackend backend;
  const auto mouse = EmulatedMouse::create(cli::testing::testMouse(8, 50));
  const auto interfaces = fitIspLoader(mouse);
  const auto fitted = std::dynamic_pointer_cast<MouseWithLoader>(interfaces[kVendorInterface]);
  ASSERT_TRUE(fitted);
  backend.addMouse(mouse, interfaces);
  backend.unplugMouse(mouse);
  backend.plugMouse(mouse);

  const auto handle = backend.open(mouse->vendorPath());
  ASSERT_NE(handle, hid::kInvalidHandle);
  const std::vector<std::uint8_t> identify = {0, 0x01, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_TRUE(backend.setFeature(handle, identify));
  EXPECT_EQ(mouse->requestCount(), 1);
  EXPECT_FALSE(fitted->loader().inLoader());

  ASSERT_TRUE(backend.setFeature(handle, entryReport()));
  EXPECT_TRUE(fitted->loader().inLoader());
  EXPECT_EQ(mouse->requestCount(), 1);
  backend.close(handle);
}

class UpgradeThroughDataFile : public cli::testing::CliFolderTest {
 protected:
  std::string writeImage(const SyntheticFirmwareOptions& options) {
    const auto image = buildSyntheticFirmware(options);
    writeFile("fw.bin", std::string(image.begin(), image.end()));
    return (folder_ / "fw.bin").string();
  }
  cli::testing::RunResult upgrade(const std::string& image) {
    const std::vector<std::string> args = {
        "--hid", "emulator:" + kUpgradable, "firmware", "upgrade", "--image", image, "--yes"};
    std::istringstream in;
    std::ostringstream out, err;
    cli::Console console{in, out, err, false, false};
    cli::Environment env;
    env.pacer = &pacer;                          // the backend comes from --hid
    env.snapshotFolder = folder_ / "snapshots";  // the upgrade saves one first
    cli::testing::RunResult result;
    result.status = cli::runVexmoctl(args, console, env);
    result.out = out.str();
    result.err = err.str();
    return result;
  }
  RecordingPacer pacer;
};

TEST_F(UpgradeThroughDataFile, RunsEndToEndWithItsOwnImageOnly) {
  struct Case {
    const char* name;
    IspVersion version;  // the image's identification words
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"built for the loader", kEmulatedLoaderVersion, cli::kExitSuccess, "Upgrade finish."},
      {"built for another loader", {0x00, 0x03, 0x11, 0x00}, cli::kExitFailure, "upgrade"},
  };
  for (const Case& c : cases) {
    pacer.clear();
    const auto r = upgrade(writeImage({.version = c.version}));
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << "\n" << r.err;
    if (c.status == cli::kExitSuccess) {
      EXPECT_EQ(r.err.find("upgrade error !!"), std::string::npos) << r.err;
      // The erase and the 2558 blocks waited on the test's pacer, not the clock.
      EXPECT_GT(pacer.total(), std::chrono::seconds(10)) << c.name;
    }
  }
}

// A controller stranded in its loader is listed as the loader alone; a
// recovery through the upgrade flow brings the mouse back.
TEST(StrandedMouse, IsListedAsItsLoaderUntilARecoveryReturnsIt) {
  std::string error;
  auto backend = createEmulatorBackendWithLoaders(VEXMO_TEST_DATA "/emulator/stranded.ini", &error);
  ASSERT_TRUE(backend) << error;
  std::vector<hid::Event> events;
  backend->setEventSink([&](const hid::Event& e) { events.push_back(e); });
  const auto loaders = isp::findStrandedLoaders(*backend);
  ASSERT_EQ(loaders.size(), 1u);
  EXPECT_EQ(backend->enumerate().size(), 1u);
  EXPECT_EQ(loaders[0].path, "emu#vid_0c45&pid_7300#stranded");

  RecordingPacer libraryPacer;
  isp::IspProgrammer programmer(*backend, libraryPacer);
  isp::testing::StepPacer flowPacer(programmer);
  isp::UpgradeObserver observer;
  const auto result = isp::runUpgrade(programmer, buildSyntheticFirmware(), isp::loaderTarget(),
                                      flowPacer, observer);
  EXPECT_EQ(result.outcome, isp::UpgradeOutcome::Finished);

  // The next enumeration finds the mouse again, with its four interfaces.
  const auto listed = backend->enumerate();
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(listed[0].vendorId, kMouseVendorId);
  EXPECT_TRUE(isp::findStrandedLoaders(*backend).empty());
  ASSERT_GE(events.size(), 5u);
  EXPECT_EQ(events[0].kind, hid::Event::Kind::Removal);
  EXPECT_EQ(events[1].kind, hid::Event::Kind::Arrival);
}

}  // namespace
}  // namespace vexmo::emu
