// The upgrade dialog cannot be closed while the upgrade runs; the whole
// upgrade in the window runs on the device worker against the emulated
// loader and ends with the system's message, the busy flag cleared and the
// window tidied up.
#include "upgrade/upgrade_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/qt_test_support.h"
#include "app/window_bridge.h"
#include "emulator/emulator_backend.h"
#include "emulator/isp/isp_loader.h"
#include "emulator/isp/synthetic_firmware.h"
#include "isp/step_pacer.h"

namespace vexmo::upgrade {
namespace {

// Registers the environment that creates the offscreen QApplication before any test runs. gtest
// owns the object; the pointer only makes the registration run during static initialisation.
const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new test::OffscreenEnvironment<QApplication>);

void ensureApp() {
  ASSERT_NE(QApplication::instance(), nullptr);
}

// sendEvent delivers both events synchronously, so the dialog has handled them when press returns.
void press(QWidget& widget, int key) {
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
  QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(&widget, &down);
  QApplication::sendEvent(&widget, &up);
}

// Return, Escape, close and reject all leave the dialog shown at its fixed 324x133 size. Only
// finish() hides it, with the Accepted result.
TEST(MyUPGRADE, EnterEscapeAndCloseDoNothingUntilTheWorkerAllowsIt) {
  ensureApp();
  MyUPGRADE dialog(nullptr, UpgradeTexts{});
  dialog.show();
  press(dialog, Qt::Key_Return);
  press(dialog, Qt::Key_Escape);
  dialog.close();
  dialog.reject();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.size(), QSize(324, 133));
  dialog.finish();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// Prompts that decline any save, return the preset file to open, answer yes to every question, and
// record each message text while ignoring its title.
class Messages final : public UserPrompts {
 public:
  std::optional<std::filesystem::path> chooseFileToSave(FileKind, const std::string&) override {
    return {};
  }
  std::optional<std::filesystem::path> chooseFileToOpen(FileKind) override { return file; }
  bool ask(std::string_view, std::string_view, Question) override { return true; }
  void message(std::string_view text, std::string_view) override { shown.emplace_back(text); }
  std::optional<std::filesystem::path> file;
  std::vector<std::string> shown;
};

// busy records every setUpgradeBusy call in order, and afterDialog counts the afterDialog hook
// calls.
struct UpgradeRun {
  isp::UpgradeResult result;
  std::vector<std::string> messages;
  std::vector<bool> busy;
  int afterDialog = 0;
};

// The window's side of one upgrade: the device queue, the bridge answering
// the worker's messages on this thread, the flags.
UpgradeRun upgradeInWindow(bool loaderPresent) {
  ensureApp();
  emu::EmulatorBackend backend;
  auto loader = std::make_shared<emu::IspLoader>();
  // Without plugging, the backend has no loader, so the upgrade is refused before programming.
  if (loaderPresent) backend.plug(loader);
  RecordingPacer libraryPacer;
  isp::IspProgrammer programmer(backend, libraryPacer);
  isp::testing::StepPacer flowPacer(programmer);
  const std::vector<std::uint8_t> image = emu::buildSyntheticFirmware();

  app::DeviceQueue queue;
  // The bridge runs jobs on the device queue and answers the worker's prompts on this thread,
  // passing messages to ui through the targets.
  app::WindowBridge bridge(queue);
  Messages ui;
  app::WindowBridge::Targets targets;
  targets.prompts = &ui;
  bridge.setTargets(std::move(targets));

  UpgradeRun run;
  UpgradeHooks hooks;
  hooks.runOnDeviceWorker = [&](std::function<void()> job) { bridge.runJob(std::move(job)); };
  hooks.workerPrompts = &bridge;
  hooks.setUpgradeBusy = [&](bool on) { run.busy.push_back(on); };
  hooks.afterDialog = [&] { ++run.afterDialog; };
  // The vendor id comes from the loader's info even when it was never plugged.
  run.result = RunUpgradeDialog(nullptr, UpgradeTexts{}, hooks, [&](isp::UpgradeObserver& o) {
    return isp::runUpgrade(programmer, image, {loader->info().vendorId}, flowPacer, o);
  });
  // Waiting for the queue to go idle makes sure every message the worker sent has reached ui
  // before it is copied.
  queue.waitIdle();
  run.messages = ui.shown;
  if (loaderPresent) {
    // The flash must hold the image from byte 256 to its end.
    EXPECT_EQ(loader->flash(), std::vector<std::uint8_t>(image.begin() + 256, image.end()));
  }
  return run;
}

TEST(RunUpgradeDialog, AGoodUpgradeEndsWithItsMessageAndTheWindowTidiedUp) {
  const UpgradeRun run = upgradeInWindow(true);
  EXPECT_EQ(run.result.outcome, isp::UpgradeOutcome::Finished);
  EXPECT_EQ(run.messages, std::vector<std::string>{"Upgrade finish."});
  // Busy is switched on once and off once, in that order.
  EXPECT_EQ(run.busy, (std::vector<bool>{true, false}));
  EXPECT_EQ(run.afterDialog, 1);
}

TEST(RunUpgradeDialog, ARefusalBeforeProgrammingClosesSilently) {
  const UpgradeRun run = upgradeInWindow(false);
  EXPECT_EQ(run.result.outcome, isp::UpgradeOutcome::Refused);
  EXPECT_TRUE(run.messages.empty());
  EXPECT_EQ(run.busy, (std::vector<bool>{true, false}));
  EXPECT_EQ(run.afterDialog, 1);
}

TEST(ChooseFirmwareImage, ARefusedFileSaysWhyAndNothingIsReturned) {
  ensureApp();
  const auto folder = std::filesystem::temp_directory_path() / "vexmo-upgrade-test";
  std::filesystem::create_directories(folder);
  Messages prompts;
  prompts.file = folder / "short.bin";
  { std::ofstream(*prompts.file, std::ios::binary) << std::string(300, 'x'); }
  EXPECT_FALSE(chooseFirmwareImage(prompts, "Upgrade Firmware"));
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_NE(prompts.shown[0].find("short.bin: not a firmware image for this controller"),
            std::string::npos);
  // A folder is refused too, adding exactly one more message.
  prompts.file = folder;  // a folder
  EXPECT_FALSE(chooseFirmwareImage(prompts, "Upgrade Firmware"));
  EXPECT_EQ(prompts.shown.size(), 2u);
  const std::vector<std::uint8_t> image = emu::buildSyntheticFirmware();
  prompts.file = folder / "good.bin";
  {
    std::ofstream out(*prompts.file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
  }
  // A valid image comes back byte for byte.
  EXPECT_EQ(chooseFirmwareImage(prompts, "Upgrade Firmware"), image);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace vexmo::upgrade
