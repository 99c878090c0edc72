// The main window in this process, on Qt's offscreen platform (which has no
// system tray), with its real device worker, timers and bridge in front of an
// emulated mouse: pointer events go in as Qt events, the mouse's registers and
// the shown page come out.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <fstream>

#include "app/qt_test_support.h"
#include "app/vexmo_driver_dlg.h"
#include "emulator/emulated_mouse.h"
#include "emulator/emulator_backend.h"
#include "emulator/isp/mouse_with_loader.h"
#include "emulator/isp/synthetic_firmware.h"
#include "isp/upgrade_flow.h"
#include "pages/element_names.h"
#include "platform/fake_backend.h"
#include "platform/temp_dir.h"

namespace vexmo::app {
namespace {

using pages::names::Str;
using test::eventually;

const auto* const kQt =
    ::testing::AddGlobalTestEnvironment(new test::OffscreenEnvironment<QApplication>);

// Answers the window's own questions from a script, and keeps its messages.
class ScriptedPrompts final : public UserPrompts {
 public:
  std::optional<std::filesystem::path> chooseFileToSave(FileKind, const std::string&) override {
    return {};
  }
  std::optional<std::filesystem::path> chooseFileToOpen(FileKind) override { return open; }
  bool ask(std::string_view text, std::string_view, Question) override {
    questions.emplace_back(text);
    return true;
  }
  void message(std::string_view text, std::string_view) override { messages.emplace_back(text); }

  std::optional<std::filesystem::path> open;
  std::vector<std::string> questions;
  std::vector<std::string> messages;
};

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    mouse_ = emu::EmulatedMouse::create(emu::MouseConfig{});
    backend_.addMouse(mouse_);
  }

  // The window as a start with or without "/hide" makes it.
  void Open(bool hide = false) {
    WindowOptions options;
    options.paths.dataFolder = folder_.path();
    options.paths.userFolder = folder_.path();
    options.hideAtStart = hide;
    options.endProgram = [this] { ++ends_; };
    options.prompts = prompts_;
    window_ = std::make_unique<CVexmoDriverDlg>(backend_, std::move(options));
  }

  skin::_SKIN_ELEMENT& E(const std::string& name) {
    skin::_SKIN_ELEMENT* e = window_->skin().FindElement(name);
    EXPECT_NE(e, nullptr) << name;
    return *e;
  }

  // A left click in the middle of element `name`, as the window system sends it.
  void Click(const std::string& name) {
    const skin::_SKIN_ELEMENT& e = E(name);
    const QPoint centre(e.x + e.width / 2, e.y + e.height / 2);
    QTest::mouseMove(window_.get(), centre);
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, centre);
  }

  int Page() const { return window_->skin().currentPage; }

  // The offscreen platform has no tray: the window says so in a box of its
  // own, which is put away here so the window is the active one.
  void Activate() {
    ASSERT_TRUE(eventually([&] { return window_->isVisible(); }));
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (qobject_cast<QMessageBox*>(w) != nullptr) w->close();
    }
    window_->activateWindow();
    ASSERT_TRUE(eventually([&] { return window_->isActiveWindow(); }));
  }

  // Shown, the list read, the mouse connected and its control panel on show.
  void OpenConnected() {
    Open();
    Activate();
    ASSERT_TRUE(eventually([&] { return window_->skin().FindElement("device 0") != nullptr; }));
    Click("device 0");
    ASSERT_TRUE(eventually([&] { return Page() == pages::kPageControlPanel; }));
  }

  hid::test::TempDir folder_;
  emu::EmulatorBackend backend_;
  std::shared_ptr<emu::EmulatedMouse> mouse_;
  std::unique_ptr<CVexmoDriverDlg> window_;
  UserPrompts* prompts_ = nullptr;
  int ends_ = 0;
};

TEST_F(MainWindow, ClicksReachTheMouseThroughTheWorkerAndItsSwitchesComeBack) {
  OpenConnected();
  EXPECT_TRUE(window_->isVisible());
  EXPECT_FALSE(window_->session().selectedPath().empty());

  Click(Str(pages::names::kTabButton));
  EXPECT_EQ(Page(), pages::kPageButtons);
  Click("profile 3");
  EXPECT_TRUE(eventually([&] { return mouse_->registers().profile == 3; }));

  // The mouse's own profile button: shown without a write.
  mouse_->userSwitchProfile(1);
  EXPECT_TRUE(eventually([&] { return E("profile 1").selected == 1; }));
  EXPECT_EQ(E("profile 3").selected, 0);
  EXPECT_GT(window_->framesPainted(), 0);
}

TEST_F(MainWindow, TheMacroPageSpeaksTheWindowsLanguage) {
  // The language set.ini chooses: the macro lists and the memory gauge take its texts.
  std::ofstream(folder_.path() / "set.ini", std::ios::binary) << "[LANG]\r\nid=1041\r\n";
  std::ofstream(folder_.path() / "language.ini", std::ios::binary)
      << "[1041]\r\nmsg_str2=Left %d of %d\r\nmacro_str0=Once\r\n";
  OpenConnected();
  Click(Str(pages::names::kTabMacro));
  EXPECT_TRUE(eventually([&] {
    return E(Str(pages::names::kMemoryInfo)).text.rfind("Left ", 0) == 0;
  })) << E(Str(pages::names::kMemoryInfo)).text;
  EXPECT_EQ(E(Str(pages::names::kMacroTypeName)).text, "Once");
}

TEST_F(MainWindow, AChangeOfTheLastMomentsReachesTheMouseBeforeTheEnd) {
  OpenConnected();
  Click(Str(pages::names::kTabDpi));
  skin::_SKIN_ELEMENT& slider = E(Str(pages::names::kDpiX));
  slider.value = 3000;  // as a drag leaves it
  window_->Dispatch(slider.commandId, &slider, nullptr, skin::SE_ACTIVATE);
  ASSERT_TRUE(window_->timerArmed(settings::kDpiXTimer));
  window_->endProgram();  // before the 200 ms of rest and the 2 s commit
  EXPECT_EQ(ends_, 1);
  const int level = mouse_->registers().dpiIndex;
  EXPECT_EQ(mouse_->registers().dpi[level][0], 30);
}

TEST_F(MainWindow, UnpluggingTheSelectedMouseShowsTheListAndPluggingRedetectsOnce) {
  OpenConnected();
  const int before = window_->redetections();
  backend_.unplugMouse(mouse_);
  EXPECT_TRUE(eventually([&] { return window_->session().selectedPath().empty(); }));
  EXPECT_EQ(Page(), pages::kPageDeviceList);
  // The list empties at the re-detection 500 ms later: the "device not found" page.
  EXPECT_TRUE(eventually([&] { return window_->redetections() == before + 1; }));
  EXPECT_TRUE(eventually([&] { return Page() == pages::kPageNoDevice; }));

  QElapsedTimer sincePlug;
  sincePlug.start();
  backend_.plugMouse(mouse_);
  ASSERT_TRUE(eventually([&] { return window_->redetections() == before + 2; }));
  EXPECT_GE(sincePlug.elapsed(), 1300);  // one re-detection, 1.3 s after the last interface
  ASSERT_TRUE(eventually([&] { return window_->skin().FindElement("device 0") != nullptr; }));
  EXPECT_EQ(Page(), pages::kPageDeviceList);
  QTest::qWait(300);
  EXPECT_EQ(window_->redetections(), before + 2);
}

TEST_F(MainWindow, WithoutATrayTheWindowShowsAndNeitherCloseEndsTheProgram) {
  Open(/*hide=*/true);
  EXPECT_FALSE(window_->trayAvailable());
  // Nowhere to hide to: "/hide" still shows the window.
  Activate();
  ASSERT_TRUE(eventually([&] { return window_->skin().FindElement("device 0") != nullptr; }));

  Click(Str(pages::names::kClose));
  EXPECT_TRUE(eventually([&] { return window_->isMinimized(); }));
  window_->showNormal();
  EXPECT_FALSE(window_->close());  // the window manager's close
  QTest::keyClick(window_.get(), Qt::Key_Escape);
  EXPECT_EQ(ends_, 0);

  window_->endProgram();
  EXPECT_EQ(ends_, 1);
  EXPECT_FALSE(window_->isVisible());
}

// A mouse of the family that needs new firmware, with its controller's loader.
class MainWindowUpgrade : public MainWindow {
 protected:
  void SetUp() override {
    emu::MouseConfig config;
    config.family = 8;
    config.firmware = 50;
    mouse_ = emu::EmulatedMouse::create(config);
    emu::addMouseWithLoader(backend_, mouse_);
    prompts_ = &script_;
  }
  ScriptedPrompts script_;
};

TEST_F(MainWindowUpgrade, TheOfferUpgradesFromAChosenImageAndTheMouseComesBack) {
  const std::vector<std::uint8_t> image = emu::buildSyntheticFirmware();
  script_.open = folder_.path() / "firmware.bin";
  {
    std::ofstream out(*script_.open, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
  }
  Open();
  Activate();
  ASSERT_TRUE(eventually([&] { return window_->skin().FindElement("device 0") != nullptr; }));
  Click("device 0");  // the offer: OK
  ASSERT_TRUE(eventually([&] { return !script_.messages.empty(); }, 60000));
  EXPECT_EQ(script_.questions.size(), 1u);
  EXPECT_EQ(script_.messages, std::vector<std::string>{"Upgrade finish."});
  EXPECT_FALSE(window_->upgradeBusy());
  // The panels went with the old firmware; the re-detection brings the mouse back.
  EXPECT_TRUE(eventually([&] { return window_->skin().FindElement("device 0") != nullptr; }));
  EXPECT_EQ(window_->skin().interactionEnabled, 1);
}

// Pauses of an upgrade recorded; only the flow's 1 ms polls are slept, so the
// library's 15 s of waits pass at once while its progress is still followed
// in real time.
class PollOnlyPacer final : public Pacer {
 public:
  void pause(std::chrono::microseconds duration) override {
    recorder.pause(duration);
    if (duration == std::chrono::milliseconds(1)) precise_.pause(duration);
  }
  // Everything but the polls: the waits the library and the flow ask for.
  std::chrono::milliseconds mandated() const {
    std::chrono::microseconds sum{0};
    for (const auto pause : recorder.pauses()) {
      if (pause != std::chrono::milliseconds(1)) sum += pause;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(sum);
  }
  RecordingPacer recorder;

 private:
  PrecisePacer precise_;
};

// Controllers that an interrupted upgrade left in their loader: no mouse is
// listed, only the loaders, until a recovery programs one.
class MainWindowRecovery : public MainWindow {
 protected:
  void SetUp() override { prompts_ = &script_; }

  std::shared_ptr<emu::EmulatedMouse> AddStranded(int index) {
    emu::MouseConfig config;
    config.family = 8;
    config.firmware = 60;  // what the mouse reports once it runs again
    config.serial = "s" + std::to_string(index);
    config.isp = emu::IspController::kSn8f2288Stranded;
    auto mouse = emu::EmulatedMouse::create(config, index);
    emu::addMouseWithLoader(backend_, mouse);
    return mouse;
  }
  void ChooseImage(const emu::SyntheticFirmwareOptions& options = {}) {
    const std::vector<std::uint8_t> image = emu::buildSyntheticFirmware(options);
    script_.open = folder_.path() / "firmware.bin";
    std::ofstream out(*script_.open, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
  }
  bool PanelShown() {
    const skin::_SKIN_ELEMENT* button = window_->skin().FindElement(Str(pages::names::kRecover));
    return button != nullptr && button->visible == 1 && Page() == pages::kPageNoDevice;
  }
  void OpenWithPanel() {
    WindowOptions options;
    options.paths.dataFolder = options.paths.userFolder = folder_.path();
    options.prompts = prompts_;
    options.upgradePacer = &pacer_;
    window_ = std::make_unique<CVexmoDriverDlg>(backend_, std::move(options));
    Activate();
    ASSERT_TRUE(eventually([&] { return PanelShown(); }));
  }
  void ExpectNotRecovered(int controllers, const emu::IspVersion& imageVersion,
                          const std::vector<std::string>& messages);
  ScriptedPrompts script_;
  PollOnlyPacer pacer_;
};

TEST_F(MainWindowRecovery, ThePanelRecoversTheControllerAndTheMouseComesBack) {
  AddStranded(0);
  ChooseImage();
  OpenWithPanel();
  for (std::string_view name : {pages::names::kRecoveryPanel, pages::names::kRecoveryHeading,
                                pages::names::kRecoveryText}) {
    EXPECT_EQ(E(Str(name)).visible, 1) << name;
  }
  EXPECT_EQ(E(Str(pages::names::kRecoveryHeading)).text, "Firmware recovery");
  EXPECT_EQ(E(Str(pages::names::kRecover)).text, "Recover");

  Click(Str(pages::names::kRecover));
  ASSERT_TRUE(eventually([&] { return !script_.messages.empty(); }, 60000));
  EXPECT_EQ(script_.messages, std::vector<std::string>{"Upgrade finish."});
  EXPECT_TRUE(script_.questions.empty());
  // The library's whole run (without the 14 ms after an entry report: the
  // controller is in its loader already) and the flow's closing second.
  EXPECT_EQ(pacer_.mandated(), std::chrono::milliseconds(14584 - 14 + 1000));

  // Back as a mouse with its firmware, and the panel gone with the loader.
  ASSERT_TRUE(eventually([&] { return window_->skin().FindElement("device 0") != nullptr; }));
  EXPECT_EQ(Page(), pages::kPageDeviceList);
  ASSERT_EQ(window_->commands().state.devices.size(), 1u);
  EXPECT_EQ(window_->commands().state.devices[0].firmware, 60);
  EXPECT_EQ(E(Str(pages::names::kRecover)).visible, 0);
  EXPECT_FALSE(window_->upgradeBusy());
  EXPECT_EQ(window_->skin().interactionEnabled, 1);
  EXPECT_TRUE(isp::findStrandedLoaders(backend_).empty());
}

TEST_F(MainWindowRecovery, AControllerPluggedInLaterIsOfferedAndOneUnpluggedIsNot) {
  Open();
  Activate();
  ASSERT_TRUE(eventually([&] { return Page() == pages::kPageNoDevice; }));
  EXPECT_EQ(E(Str(pages::names::kRecover)).visible, 0);
  AddStranded(0);
  EXPECT_TRUE(eventually([&] { return PanelShown(); }));
  const auto loaders = isp::findStrandedLoaders(backend_);
  ASSERT_EQ(loaders.size(), 1u);
  backend_.unplug({loaders[0].path});
  EXPECT_TRUE(eventually([&] { return E(Str(pages::names::kRecover)).visible == 0; }));
  EXPECT_EQ(Page(), pages::kPageNoDevice);
}

// A recovery that does not bring the mouse back says why; the controllers
// stay in their loaders and the recovery is offered again.
void MainWindowRecovery::ExpectNotRecovered(int controllers, const emu::IspVersion& imageVersion,
                                            const std::vector<std::string>& messages) {
  for (int i = 0; i < controllers; ++i) AddStranded(i);
  ChooseImage({.version = imageVersion});
  OpenWithPanel();
  Click(Str(pages::names::kRecover));
  ASSERT_TRUE(eventually([&] { return script_.messages.size() == messages.size(); }, 30000));
  EXPECT_EQ(script_.messages, messages);
  EXPECT_EQ(isp::findStrandedLoaders(backend_).size(), static_cast<std::size_t>(controllers));
  EXPECT_TRUE(eventually([&] { return PanelShown() && !window_->upgradeBusy(); }));
  EXPECT_EQ(window_->skin().interactionEnabled, 1);
}

TEST_F(MainWindowRecovery, WithTwoControllersInTheirLoadersNothingIsProgrammed) {
  ExpectNotRecovered(2, emu::kEmulatedLoaderVersion,
                     {"More than one mouse is waiting in its programming loader.\r\n"
                      "Connect only the mouse to recover and try again."});
  EXPECT_TRUE(pacer_.recorder.pauses().empty());
}

TEST_F(MainWindowRecovery, AnImageForAnotherLoaderIsRefusedBeforeTheErase) {
  ExpectNotRecovered(1, {0x00, 0x03, 0x11, 0x00},
                     {"upgrade error !!",
                      "The mouse is still waiting in its programming loader: the firmware image "
                      "does not match the loader"});
}

// A mouse's node the user may not open: the "device not found" page says which
// and how to get access.
class LockedOutBackend final : public hid::test::FakeBackend {
 public:
  LockedOutBackend()
      : FakeBackend({hid::InterfaceInfo{.path = "/dev/hidraw7",
                                        .vendorId = 0x3F5A,
                                        .productId = 0x0098,
                                        .featureReportLength = 9}}) {}
  hid::Handle open(const std::string& path, std::string* error) override {
    if (error) *error = "cannot open " + path + ": Permission denied (the udev rule grants access)";
    return hid::kInvalidHandle;
  }
};

TEST(MainWindowAlone, WithoutAccessToAMouseTheEmptyListSaysWhy) {
  LockedOutBackend backend;
  hid::test::TempDir folder;
  WindowOptions options;
  options.paths.dataFolder = options.paths.userFolder = folder.path();
  CVexmoDriverDlg window(backend, std::move(options));
  const skin::_SKIN_ELEMENT* text = window.skin().FindElement(Str(pages::names::kDeviceNotFound));
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(eventually([&] {
    return text->text.find("cannot open /dev/hidraw7: Permission denied") != std::string::npos;
  }));
  EXPECT_EQ(window.skin().currentPage, pages::kPageNoDevice);
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMessageBox*>(w) != nullptr) w->close();
  }
}

TEST_F(MainWindow, TheShapeCutsTheCornersOnly) {
  const QRegion shape = CVexmoDriverDlg::WindowShape();
  for (const QPoint corner : {QPoint(0, 0), QPoint(1004, 0), QPoint(0, 709), QPoint(1004, 709)}) {
    EXPECT_FALSE(shape.contains(corner)) << corner.x() << "," << corner.y();
  }
  for (const QPoint inside : {QPoint(3, 0), QPoint(0, 3), QPoint(502, 0), QPoint(1004, 355),
                              QPoint(1001, 709), QPoint(500, 500)}) {
    EXPECT_TRUE(shape.contains(inside)) << inside.x() << "," << inside.y();
  }
}

TEST_F(MainWindow, WithoutTheDesktopsInputTheRecordingPromptSaysOnlyTheWindowIsHeard) {
  // A Wayland session: no program may read the other windows' input.
  const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
  qputenv("WAYLAND_DISPLAY", "wayland-test");
  std::filesystem::copy_file(std::filesystem::path(VEXMO_BIN_DIR) / "language.ini",
                             folder_.path() / "language.ini");
  const struct {
    int languageId;
    std::string armed;  // the prompt before the hot key starts the recording
  } cases[] = {
      {1033,
       "Press F10 to start recording.\nOnly keys and clicks made in this window are "
       "recorded."},
      {1041,
       "F10 を押すと記録を開始します。\nこのウィンドウ内で行ったキー操作とクリックだけが"
       "記録されます。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.languageId);
    std::ofstream(folder_.path() / "set.ini") << "[LANG]\r\nid=" << c.languageId << "\r\n";
    Open();
    EXPECT_FALSE(window_->painter().overlay.desktopInputAvailable);
    window_->Dispatch(210, nullptr, nullptr, skin::SE_ACTIVATE);  // "bt_mrecord"
    EXPECT_EQ(window_->painter().RecordingPromptText(), c.armed);
    window_->Dispatch(211, nullptr, nullptr, skin::SE_ACTIVATE);  // "bt_mstop"
    EXPECT_EQ(window_->painter().RecordingPromptText(), "");
    window_.reset();
  }
  if (wayland.isNull()) {
    qunsetenv("WAYLAND_DISPLAY");
  } else {
    qputenv("WAYLAND_DISPLAY", wayland);
  }
}

}  // namespace
}  // namespace vexmo::app
