// The main window: the skinned, borderless 1005 x 710 window with every page,
// its tray icon and menu, its timers, the device worker and the routing of the
// mouse's notices (interfaces arriving and leaving, vendor input reports).
//
// Threads: the window and everything it owns live on the interface thread.
// Device work runs on the one device worker (DeviceQueue); its calls to the
// views, prompts and timers come back through the WindowBridge. The HID
// backend's notices arrive on a thread of the backend and are posted here.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/commands/command_context.h"
#include "app/commands/macro_page_commands.h"
#include "app/device_queue.h"
#include "app/window_bridge.h"
#include "app/window_prompts.h"
#include "device/device_list.h"
#include "device/gmlib.h"
#include "device/notification.h"
#include "device/pacer.h"
#include "i18n/language_tables.h"
#include "pages/page_texts.h"
#include "pages/presenters.h"
#include "platform/desktop/data_paths.h"
#include "platform/hid/hid_backend.h"
#include "platform/input/desktop_input.h"
#include "platform/tilt/tilt_scrolling.h"
#include "settings/settings_session.h"
#include "skin/skin_host.h"
#include "skin/skin_manager.h"
#include "skin/window_painter.h"
#include "upgrade/upgrade_dialog.h"

class QLineEdit;
class QMenu;
class QAction;
class QSystemTrayIcon;
class QSocketNotifier;
class QTimer;

namespace vexmo::app {

// Timer ids of the window that are not the settings' or the device list's.
inline constexpr int kShowTimer = 0;
inline constexpr int kTrayMenuTimer = 3;
inline constexpr int kEditBoxTimer = 12;
inline constexpr int kBalloonTimer = 14;

struct WindowOptions {
  platform::DataPaths paths;
  bool hideAtStart = false;
  bool showTip = false;
  // Ends the program (the close-allowed flag set, the event loop left).
  std::function<void()> endProgram;
  // The window's questions, messages and file choices; null: its own dialogs.
  UserPrompts* prompts = nullptr;
  // The user's private runtime folder, where tilt scrolling takes its ownership
  // lock; empty: no tilt scrolling.
  std::filesystem::path runtimeFolder;
  // Where the mouse is saved before an operation overwrites what the user made;
  // empty: no snapshots.
  std::filesystem::path snapshotFolder;
  // The waits of a firmware upgrade (the ISP library's and the flow's polls);
  // null: precise sleeps. Measurements count them here.
  Pacer* upgradePacer = nullptr;
};

class CVexmoDriverDlg final : public QWidget, public skin::SkinHost, private macro::InputSink {
 public:
  static constexpr int kWidth = skin::WindowPainter::kWidth;
  static constexpr int kHeight = skin::WindowPainter::kHeight;
  static constexpr int kDragStripHeight = 28;
  static constexpr const char* kTitle = "Korvane Vexmo Mouse 1.2";

  // Sets everything up on `backend` (which must outlive the window) and arms
  // timer 0, which shows the window or leaves it in the tray.
  CVexmoDriverDlg(hid::Backend& backend, WindowOptions options);
  ~CVexmoDriverDlg() override;

  // A second start asks for the window: shown, raised and made active, 100 ms
  // apart.
  void restore();
  // The close paths (tray "Exit", "/close", SIGTERM/SIGINT, the session's end):
  // the tray icon goes, the device worker finishes its running job, the program ends.
  void endProgram();

  // ---- skin::SkinHost ----
  void Dispatch(int commandId, skin::_SKIN_ELEMENT* element, skin::_SKIN_ELEMENT* other,
                skin::SkinEvent event) override;
  void Invalidate(const QRect& area) override;
  bool IsForeground() const override;
  QPoint PointerPosition() const override { return pointer_; }
  void SetCursorMode(skin::CursorMode mode) override;
  std::int64_t NowMs() const override { return clock_.elapsed(); }
  void ArmEditTimer(int ms) override { armTimer(kEditBoxTimer, ms); }
  void WakeAnimation() override;
  void ShowEditBox(const skin::EditBoxRequest& request) override;
  void HideEditBox() override;
  bool EditBoxVisible() const override;
  QRect EditBoxArea() const override;
  std::string EditBoxText() const override;

  // ---- for tests and measurement tools ----
  skin::_SKIN_MANAGER& skin() { return skin_; }
  skin::WindowPainter& painter() { return painter_; }
  CommandContext& commands() { return *context_; }
  settings::SettingsSession& session() { return *session_; }
  DeviceQueue& deviceQueue() { return queue_; }
  bool timerArmed(int id) const;
  bool trayAvailable() const { return tray_ != nullptr; }
  QMenu* trayMenu() const { return trayMenu_; }
  bool upgradeBusy() const { return upgradeBusy_; }
  MacroPageCommands& macroPage() { return *macroPage_; }
  // Bits of the mouse buttons held, from the desktop's input: 1 left, 2 right,
  // 4 middle, 8 fifth, 16 fourth.
  int desktopButtons() const { return desktopButtons_; }
  // Frames painted so far (the start-up measurement waits for the first).
  int framesPainted() const { return framesPainted_; }
  // The interface paths of the arrival and removal notices handled so far.
  int redetections() const { return redetections_; }

  // The rounded shape of the window: corners cut by a 6 x 6 ellipse.
  static QRegion WindowShape();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setUpTray();
  void wireCommands();
  void armTimer(int id, int ms);
  void killTimer(int id);
  void onTimer(int id);
  // At the end: the deferred settings writes and the commit run now, and the
  // device worker is waited for.
  void flushSettings();
  void showTrayMenu();
  // Page 99's text: "device not found", and why a mouse's node could not be opened.
  void showDiscoveryProblems(const std::vector<std::string>& problems);
  void hideWindow();
  void setInteraction(bool enabled);
  void pointerButtons(QMouseEvent* event);
  // Notices of the backend, on the interface thread: a vendor input report of the
  // mouse, parsed, and an interface's arrival or removal.
  void onNotification(const device::Notification& notification);
  void onInterfaceNotice(const hid::Event& event);
  void startUpgrade(const std::string& devicePath);
  // The recovery button: the controllers in their loader are counted on the
  // device worker, then recoverStranded runs here with the count.
  void startRecovery();
  void recoverStranded(std::size_t loaders);
  // MyUPGRADE over the upgrade flow with `image` on `target`, and the window
  // tidied up after it. A recovery first checks again, on the device worker,
  // that exactly one controller waits in its loader, and says why when the
  // mouse did not come back.
  void runUpgradeDialog(const upgrade::UpgradeTexts& texts, std::vector<std::uint8_t> image,
                        isp::UpgradeTarget target, bool recovery);
  // Input of the whole desktop (macro::InputSink), on the interface thread.
  void onKey(const macro::KeyInput& key) override;
  void onMouse(const macro::MouseInput& mouse) override;
  void onConsumerKey(const macro::ConsumerKeyInput& key) override;
  void setUpDesktopInput();
  // A recording or capture is on: the desktop's input belongs to it.
  bool recording() const;
  // Without the desktop's input, a recording takes the window's own events.
  void recordOwnKey(QKeyEvent* event, bool down);
  void recordOwnButton(QMouseEvent* event, bool down);
  void setUpgradeBusy(bool busy);
  // Device worker: saves the mouse as it is before `operation` overwrites it;
  // false (with a message) when it cannot be saved.
  bool saveSnapshot(std::string_view operation);
  // Where the window's own questions go (WindowOptions::prompts).
  UserPrompts& uiPrompts();

  hid::Backend& backend_;
  WindowOptions options_;
  i18n::LanguageTables language_;
  pages::PageTexts texts_;
  PrecisePacer pacer_;
  std::unique_ptr<device::gmlib> lib_;

  skin::_SKIN_MANAGER skin_{this};
  skin::WindowPainter painter_{skin_};
  settings::SharedSettings shared_;
  WindowPrompts prompts_;

  pages::SettingsPresenter settingsView_;
  pages::ProgressPresenter progressView_;
  pages::DeviceListPresenter listView_;

  DeviceQueue queue_;
  WindowBridge bridge_{queue_};
  settings::Progress progress_{&bridge_};
  std::unique_ptr<settings::SettingsSession> session_;
  std::unique_ptr<device::DeviceListModel> deviceList_;
  std::unique_ptr<CommandContext> context_;
  std::unique_ptr<MacroPageCommands> macroPage_;
  std::unique_ptr<platform::DesktopInput> desktopInput_;
  // Read by the backend's event thread; outlives the event sink.
  std::unique_ptr<platform::TiltScrolling> tilt_;
  QSocketNotifier* desktopNotifier_ = nullptr;
  int desktopButtons_ = 0;

  std::map<int, QTimer*> timers_;
  QTimer* animation_ = nullptr;
  QLineEdit* editBox_ = nullptr;
  QSystemTrayIcon* tray_ = nullptr;
  QMenu* trayMenu_ = nullptr;
  QAction* restoreAction_ = nullptr;
  QAction* exitAction_ = nullptr;
  bool trayDoubleClicked_ = false;
  bool noTrayNoticeShown_ = false;

  QElapsedTimer clock_;
  QPoint pointer_;
  int buttons_ = 0;  // skin button bits: 1 left, 2 right
  bool upgradeBusy_ = false;
  bool ending_ = false;
  int framesPainted_ = 0;
  int redetections_ = 0;
};

}  // namespace vexmo::app
