/*
 * Drives the firmware upgrade command in-process against an emulated mouse of family 8 with
 * firmware 50, whose vendor interface is wrapped so that an ISP loader answers it. Each test plugs
 * that mouse with plugMouse, writes a synthetic image with imageFile, runs the command through the
 * rig, and then inspects the loader: its flash, its command counts, its transfers, and whether it
 * entered or left loader mode. The rig starts with no mice, so the plugged mouse is the only
 * device unless a test adds one.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "cli/cli_rig.h"
#include "emulator/isp/isp_loader.h"
#include "emulator/isp/mouse_with_loader.h"
#include "emulator/isp/synthetic_firmware.h"
#include "isp/firmware_image.h"

namespace vexmo::cli {
namespace {

using testing::CliRig;
using testing::testMouse;

class FirmwareUpgradeTest : public testing::CliFolderTest {
 protected:
  // A mouse of family 8 with old firmware whose controller runs `config`'s loader.
  void plugMouse(emu::IspLoaderConfig config = {}) {
    mouse = emu::EmulatedMouse::create(testMouse(8, 50));
    // Any path set in a config passed in is overwritten here with the mouse's vendor path.
    config.path = mouse->vendorPath();
    loader = std::make_shared<emu::IspLoader>(config);
    auto interfaces = mouse->interfaces();
    // Only the vendor interface is replaced. The wrapper gets the original interface and the
    // loader, and the other interfaces are plugged unchanged.
    interfaces[emu::kVendorInterface] =
        std::make_shared<emu::MouseWithLoader>(interfaces[emu::kVendorInterface], loader);
    rig.backend.plug(interfaces);
  }
  std::string imageFile() {
    image = emu::buildSyntheticFirmware();
    writeFile("fw.bin", std::string(image.begin(), image.end()));
    return (folder_ / "fw.bin").string();
  }
  // The programmed user code matches the image's.
  bool programmed() const {
    // Compares flash from kIspResetWordsSize up to kIspUserEnd with the image at the same offsets,
    // after skipping its kImageHeaderSize header bytes. The reset words at the start are not
    // compared.
    const auto flash = loader->flash();
    return std::equal(flash.begin() + emu::kIspResetWordsSize, flash.begin() + emu::kIspUserEnd,
                      image.begin() + isp::kImageHeaderSize + emu::kIspResetWordsSize);
  }

  // An empty config list, so no default mouse is added and plugMouse alone decides what is
  // connected.
  CliRig rig{std::vector<emu::MouseConfig>{}};
  std::shared_ptr<emu::EmulatedMouse> mouse;
  std::shared_ptr<emu::IspLoader> loader;
  std::vector<std::uint8_t> image;
};

TEST_F(FirmwareUpgradeTest, WritesTheImageAndSaysSo) {
  plugMouse();
  const auto r = rig.run({"firmware", "upgrade", "--image", imageFile(), "--yes"});
  ASSERT_EQ(r.status, kExitSuccess) << r.err;
  EXPECT_TRUE(programmed());
  EXPECT_TRUE(loader->returnedToUserMode());
  EXPECT_NE(r.err.find("Upgrading... Please wait"), std::string::npos);
  EXPECT_NE(r.err.find("Upgrade finish."), std::string::npos);
}

TEST_F(FirmwareUpgradeTest, RejectedPasswordIsRetriedOnce) {
  using Failure = emu::IspLoaderConfig::Failure;
  // One rejected password comparison. The test then expects exactly two such commands and a
  // programmed flash.
  plugMouse({.commandFaults = {{isp::cmd::kComparePassword, 1, Failure::kRejected}}});
  const auto r = rig.run({"firmware", "upgrade", "--image", imageFile(), "--yes"});
  ASSERT_EQ(r.status, kExitSuccess) << r.err;
  EXPECT_EQ(loader->commandCount(isp::cmd::kComparePassword), 2);
  EXPECT_TRUE(programmed());
}

TEST_F(FirmwareUpgradeTest, FailuresEndInTheSystemsWords) {
  using Failure = emu::IspLoaderConfig::Failure;
  const emu::IspLoaderConfig cases[] = {
      {.commandFaults = {{isp::cmd::kComparePassword, 0, Failure::kRejected}}},
      {.failBlock = 10},
      // The checksum read back differs: the new firmware is not in place.
      {.corruptByteAt = 0x100},
  };
  for (const auto& config : cases) {
    // Whatever the previous case left plugged is removed first, so each case has exactly one
    // mouse; with two, the upgrade would be refused before its failure point is reached.
    std::vector<std::string> present;
    for (const auto& info : rig.backend.enumerate()) present.push_back(info.path);
    rig.backend.unplug(present);
    plugMouse(config);
    const auto r = rig.run({"firmware", "upgrade", "--image", imageFile(), "--yes"});
    EXPECT_EQ(r.status, kExitFailure);
    EXPECT_NE(r.err.find("upgrade error !!"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Upgrade finish."), std::string::npos);
  }
}

TEST_F(FirmwareUpgradeTest, RefusedBeforeAnythingIsSent) {
  plugMouse();
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const std::string good = imageFile();
  writeFile("small.bin", "tiny");
  const Case cases[] = {
      {{"firmware", "upgrade", "--image", good}, "--yes"},  // no terminal, no --yes
      {{"firmware", "upgrade", "--image", (folder_ / "none.bin").string(), "--yes"}, "vexmoctl:"},
      {{"firmware", "upgrade", "--image", (folder_ / "small.bin").string(), "--yes"},
       "small.bin: not a firmware image for this controller"},
      {{"firmware", "upgrade", "--image", folder_.string(), "--yes"}, "Is a directory"},
  };
  for (const Case& c : cases) {
    const auto r = rig.run(c.args);
    EXPECT_EQ(r.status, kExitFailure) << c.args[3];
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // No loader mode and no transfers show that each refusal came before anything was sent.
    EXPECT_FALSE(loader->inLoader());
    EXPECT_TRUE(loader->transfers().empty());
  }
}

TEST_F(FirmwareUpgradeTest, OnlyWithExactlyOneMouse) {
  plugMouse();
  rig.backend.addMouse(emu::EmulatedMouse::create(testMouse(8, 50), 7));
  const auto r = rig.run({"firmware", "upgrade", "--image", imageFile(), "--yes"});
  EXPECT_EQ(r.status, kExitFailure);
  EXPECT_NE(r.err.find("Don't plugin more than one mouse."), std::string::npos) << r.err;
  EXPECT_TRUE(loader->transfers().empty());
}

}  // namespace
}  // namespace vexmo::cli
