#include "app/vexmo_driver_dlg.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <chrono>
#include <cstdio>

#include "app/commands/dispatch.h"
#include "app/commands/presenter_services.h"
#include "device/notification.h"
#include "i18n/format.h"
#include "isp/isp_programmer.h"
#include "isp/upgrade_flow.h"
#include "macro/macro_text.h"
#include "pages/pages.h"
#include "pages/spotlight.h"
#include "platform/input/x11_key_codes.h"
#include "platform/keynames/key_names.h"
#include "settings/snapshot.h"
#include "upgrade/upgrade_dialog.h"

namespace vexmo::app {

namespace {

constexpr int kShowStepMs = 100;     // timer 0's period, and the restore steps
constexpr int kFirstRedetectMs = 1;  // timer 1 after the window is shown
constexpr int kRedetectAfterUpgradeMs = 500;
constexpr int kMenuAfterClickMs = 500;
constexpr int kMenuAfterRightClickMs = 10;
constexpr int kEditBoxFirstMs = 50;
constexpr int kBalloonAfterMs = 1000;
constexpr int kBalloonShownMs = 30000;
constexpr int kAnimationStepMs = 15;

// Key codes of the toolkit's key events.
constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;

// The toolkit's code of a key the pages take, or 0 for the keys they leave alone.
// Enter and Escape always reach them, the navigation keys only while the
// in-place edit box is hidden.
int ToolkitKey(int qtKey, bool editBoxVisible) {
  switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return kKeyEnter;
    case Qt::Key_Escape:
      return kKeyEscape;
    default:
      break;
  }
  if (editBoxVisible) return 0;
  switch (qtKey) {
    case Qt::Key_PageUp:
      return 33;
    case Qt::Key_PageDown:
      return 34;
    case Qt::Key_End:
      return 35;
    case Qt::Key_Home:
      return 36;
    case Qt::Key_Up:
      return 38;
    case Qt::Key_Down:
      return 40;
    case Qt::Key_Delete:
      return 46;
    default:
      return 0;
  }
}

// The toolkit's button bits (1 left, 2 right) of Qt's buttons.
int SkinButtons(Qt::MouseButtons buttons) {
  return ((buttons & Qt::LeftButton) ? 1 : 0) | ((buttons & Qt::RightButton) ? 2 : 0);
}

QCursor SkinCursor(int resource) {
  const QPixmap picture(QStringLiteral(":/skin/%1.png").arg(resource));
  if (picture.isNull()) return QCursor(Qt::PointingHandCursor);
  return QCursor(picture, 0, 0);
}

const std::string& TextOr(const i18n::LanguageTables& language, std::string_view key,
                          const std::string& fallback) {
  const std::string& text = language.text(key);
  return text.empty() ? fallback : text;
}

upgrade::UpgradeTexts UpgradeTextsOf(const i18n::LanguageTables& language) {
  upgrade::UpgradeTexts texts;
  texts.caption = TextOr(language, "msg_str27", texts.caption);
  texts.upgrading = TextOr(language, "msg_str25", texts.upgrading);
  texts.finished = TextOr(language, "msg_str26", texts.finished);
  return texts;
}

}  // namespace

QRegion CVexmoDriverDlg::WindowShape() {
  QPainterPath path;
  // The rectangle (0,0)-(1004,709) with its corners rounded by a 6 x 6 ellipse.
  path.addRoundedRect(QRectF(0, 0, kWidth, kHeight), 3, 3);
  return QRegion(path.toFillPolygon().toPolygon());
}

CVexmoDriverDlg::CVexmoDriverDlg(hid::Backend& backend, WindowOptions options)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      backend_(backend),
      options_(std::move(options)),
      language_(i18n::loadLanguageTables(options_.paths.settingsFile(),
                                         options_.paths.languageFile(),
                                         i18n::userDefaultLanguageId())),
      texts_(pages::PageTexts::fromLanguageTables(language_)),
      // The first discovery runs on the device worker, with the first re-detection.
      lib_(std::make_unique<device::gmlib>(backend_, pacer_, false)),
      prompts_(this, kTitle),
      settingsView_(skin_, shared_, texts_),
      progressView_(skin_, painter_.overlay),
      listView_(skin_) {
  clock_.start();
  setWindowTitle(QString::fromUtf8(kTitle));
  setWindowIcon(QIcon(QStringLiteral(":/skin/128.png")));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFixedSize(kWidth, kHeight);

  // The elements of every page, on the device list until a mouse is chosen.
  skin_.currentPage = pages::kPageDeviceList;
  painter_.LoadDefaultImages();
  painter_.title = kTitle;
  painter_.texts = texts_.recordingPrompts();
  // The icons of the macro rows, by instruction kind.
  skin_.LoadIconTable({294, 289, 290, 291, 292, 211, 210, 207, 293, 213, 215, 240, 242, 241});
  // Macro rows are shown as the instructions they hold, in the current language.
  skin_.macroRowDescriber = [this](const skin::_LIST_ITEM& row) {
    const std::uint32_t value = row.code[0] | (row.code[1] << 8) | (row.code[2] << 16);
    const macro::RenderedInstruction shown =
        macro::renderMacroInstruction(value, language_, platform::keyNameText);
    skin::MacroRowLook look{shown.text, std::nullopt, macro::macroInstructionKind(row.code[0])};
    if (shown.colour) look.color = *shown.colour;
    return look;
  };
  pages::CreateAllPages(skin_, texts_);
  pages::InstallSpotlights(skin_, painter_);
  painter_.SetPaintingEnabled(true);

  editBox_ = new QLineEdit(this);
  editBox_->hide();
  editBox_->setFrame(false);
  editBox_->installEventFilter(this);

  // The device side: the worker's calls come back through the bridge.
  settings::SessionOptions sessionOptions;
  sessionOptions.texts = texts_.settingsTexts();
  sessionOptions.beforeOverwrite = [this](std::string_view operation) {
    return saveSnapshot(operation);
  };
  session_ = std::make_unique<settings::SettingsSession>(*lib_, shared_, bridge_, progress_,
                                                         sessionOptions);
  deviceList_ = std::make_unique<device::DeviceListModel>(*lib_, bridge_);
  deviceList_->setLanguageId(language_.languageId());
  wireCommands();

  setUpTray();

  // The shape is the window's own, set before it is ever mapped.
  setMask(WindowShape());
  armTimer(kShowTimer, kShowStepMs);
  armTimer(kEditBoxTimer, kEditBoxFirstMs);
  if (options_.showTip) armTimer(kBalloonTimer, kBalloonAfterMs);
  setUpDesktopInput();
  // The first frame is composed while timer 0 runs: its picture decoded, its fonts
  // matched, so that the window shows its pages as soon as it is mapped.
  if (!options_.hideAtStart || tray_ == nullptr) painter_.ComposeFrame(false);

  // One process of the session scrolls with the tilt: the first to take it.
  if (!options_.runtimeFolder.empty()) {
    std::string why;
    tilt_ = platform::startTiltScrolling(
        platform::tiltSetup(options_.paths, options_.runtimeFolder), &why);
    if (!tilt_) std::fprintf(stderr, "vexmo: no tilt scrolling: %s\n", why.c_str());
  }

  // Notices of the backend come on its own thread: tilts go to tilt scrolling
  // from there, everything else is handled on the interface thread.
  QPointer<CVexmoDriverDlg> self(this);
  platform::TiltScrolling* tilt = tilt_.get();
  backend_.setEventSink([self, tilt](const hid::Event& event) {
    if (event.kind != hid::Event::Kind::Input) {
      postToUi(self.data(), [self, event] {
        if (self) self->onInterfaceNotice(event);
      });
      return;
    }
    const std::optional<device::Notification> notification =
        device::parseNotification(event.report);
    if (!notification) return;
    if (const auto* step = std::get_if<device::TiltStep>(&*notification); step && tilt) {
      tilt->addTilt(step->step);
      return;
    }
    postToUi(self.data(), [self, notification = *notification] {
      if (self) self->onNotification(notification);
    });
  });
}

CVexmoDriverDlg::~CVexmoDriverDlg() {
  backend_.setEventSink({});
  bridge_.close();
  queue_.shutdown();
  if (tray_ != nullptr) tray_->hide();
}

void CVexmoDriverDlg::wireCommands() {
  context_ = std::make_unique<CommandContext>(
      CommandContext{.skin = skin_, .lib = *lib_, .session = *session_, .prompts = bridge_});
  CommandContext& c = *context_;
  c.interfacePrompts = &uiPrompts();
  c.texts = texts_.settingsTexts();
  c.language = &language_;
  c.overlay = &painter_.overlay;
  c.deviceList = deviceList_.get();
  c.runCommand = [this](Job job) { bridge_.runCommand(std::move(job)); };
  c.runJob = [this](Job job) { bridge_.runJob(std::move(job)); };
  c.armTimer = [this](int id, int ms) { armTimer(id, ms); };
  c.killTimer = [this](int id) { killTimer(id); };
  c.hideWindow = [this] { hideWindow(); };
  // Runs on the device worker inside the offer's command job: the dialog and
  // its file question belong to the interface thread.
  c.upgradeFirmware = [this](const std::string& path) {
    postToUi(this, [this, path] { startUpgrade(path); });
  };
  c.recoverFirmware = [this] { startRecovery(); };

  MacroPageServices macroServices;
  macroServices.nowMs = [this] { return static_cast<std::uint64_t>(clock_.elapsed()); };
  macroServices.pointerOverStop = [this] {
    const skin::_SKIN_ELEMENT* over = skin_.HitTest(pointer_.x(), pointer_.y());
    return over != nullptr &&
           (over == skin_.FindElement(pages::names::Str(pages::names::kStop)) ||
            over == skin_.FindElement(pages::names::Str(pages::names::kToolStop)));
  };
  macroServices.onUiThread = [this](Job work) { postToUi(this, std::move(work)); };
  macroServices.progress = &progress_;
  macroServices.hotkey = macro::recordHotkeyFromSettings(options_.paths.settingsFile());
  macroServices.beforeOverwrite = [this](std::string_view operation) {
    return saveSnapshot(operation);
  };
  macroPage_ = std::make_unique<MacroPageCommands>(c, std::move(macroServices));
  c.macroPage = macroPage_->handler();

  pages::PresenterServices services = PresenterServicesFor(c);
  services.macroListsChanged = [this] { macroPage_->rebuildLists(); };
  settingsView_.setServices(services);
  listView_.setServices(services);

  WindowBridge::Targets targets;
  targets.settings = &settingsView_;
  targets.progress = &progressView_;
  targets.prompts = &uiPrompts();
  targets.deviceList = &listView_;
  targets.armTimer = [this](int id, int ms) { armTimer(id, ms); };
  targets.killTimer = [this](int id) { killTimer(id); };
  targets.setInteraction = [this](bool enabled) { setInteraction(enabled); };
  bridge_.setTargets(std::move(targets));
  macroPage_->setUp(options_.paths.macroLibraryFolder());
  RequestPage(c, pages::kPageDeviceList);
}

// ------------------------------------------------------------------ tray

void CVexmoDriverDlg::setUpTray() {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  tray_ = new QSystemTrayIcon(windowIcon(), this);
  tray_->setToolTip(QString::fromUtf8(kTitle));
  trayMenu_ = new QMenu(this);
  restoreAction_ =
      trayMenu_->addAction(QString::fromStdString(TextOr(language_, "memu_str0", "Restore")), this,
                           [this] { restore(); });
  exitAction_ = trayMenu_->addAction(QString::fromStdString(TextOr(language_, "memu_str1", "Exit")),
                                     this, [this] { endProgram(); });
  connect(tray_, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            switch (reason) {
              case QSystemTrayIcon::Trigger:
                // The first click of a double click schedules the menu too; the
                // double click takes it back.
                if (!trayDoubleClicked_) armTimer(kTrayMenuTimer, kMenuAfterClickMs);
                trayDoubleClicked_ = false;
                break;
              case QSystemTrayIcon::DoubleClick:
                killTimer(kTrayMenuTimer);
                trayDoubleClicked_ = true;
                restore();
                break;
              case QSystemTrayIcon::Context:
                armTimer(kTrayMenuTimer, kMenuAfterRightClickMs);
                break;
              default:
                break;
            }
          });
  tray_->show();
}

void CVexmoDriverDlg::showTrayMenu() {
  if (trayMenu_ == nullptr) return;
  restoreAction_->setEnabled(!isVisible() || isMinimized());
  exitAction_->setEnabled(!upgradeBusy_);
  trayMenu_->popup(QCursor::pos());
  trayMenu_->activateWindow();
}

// ------------------------------------------------------------------ showing, hiding, ending

void CVexmoDriverDlg::restore() {
  QPointer<CVexmoDriverDlg> self(this);
  QTimer::singleShot(kShowStepMs, this, [self] {
    self->showNormal();
    QTimer::singleShot(kShowStepMs, self, [self] {
      self->activateWindow();
      QTimer::singleShot(kShowStepMs, self, [self] { self->raise(); });
    });
  });
}

void CVexmoDriverDlg::hideWindow() {
  if (tray_ == nullptr) {
    // Nowhere to hide to: the window goes to the taskbar instead.
    showMinimized();
    return;
  }
  hide();
}

void CVexmoDriverDlg::endProgram() {
  if (ending_) return;
  ending_ = true;
  if (tray_ != nullptr) tray_->hide();
  hide();
  // The running job finishes: no write to the mouse is cut in half.
  backend_.setEventSink({});
  bridge_.close();
  flushSettings();
  queue_.shutdown();
  if (options_.endProgram) options_.endProgram();
}

void CVexmoDriverDlg::closeEvent(QCloseEvent* event) {
  // The window manager's close (Alt+F4, a taskbar) hides to the tray like the
  // close element; the program ends through the tray's Exit or "/close".
  event->ignore();
  if (!ending_) hideWindow();
}

void CVexmoDriverDlg::changeEvent(QEvent* event) {
  // Another window of the desktop became active, or this one did.
  if (event->type() == QEvent::ActivationChange) update();
  QWidget::changeEvent(event);
}

// ------------------------------------------------------------------ timers

void CVexmoDriverDlg::flushSettings() {
  // A change of the last moments (its write still waiting for the slider to
  // rest, or the commit for its two seconds) reaches the mouse before the end.
  bool wrote = false;
  for (const int id : {settings::kDpiXTimer, settings::kDpiYTimer, settings::kReportTimer,
                       settings::kWheelTimer}) {
    if (!timerArmed(id)) continue;
    killTimer(id);
    OnSettingsTimer(*context_, id);
    wrote = true;
  }
  if (wrote || timerArmed(settings::kCommitTimer)) {
    killTimer(settings::kCommitTimer);
    OnSettingsTimer(*context_, settings::kCommitTimer);
  }
  queue_.waitIdle();
}

void CVexmoDriverDlg::armTimer(int id, int ms) {
  if (ending_) return;
  QTimer*& timer = timers_[id];
  if (timer == nullptr) {
    timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, id] { onTimer(id); });
  }
  timer->start(ms);
}

void CVexmoDriverDlg::killTimer(int id) {
  const auto found = timers_.find(id);
  if (found != timers_.end()) found->second->stop();
}

bool CVexmoDriverDlg::timerArmed(int id) const {
  const auto found = timers_.find(id);
  return found != timers_.end() && found->second->isActive();
}

void CVexmoDriverDlg::onTimer(int id) {
  device::DeviceListModel* list = deviceList_.get();
  switch (id) {
    case kShowTimer:
      if (!options_.hideAtStart || tray_ == nullptr) show();
      armTimer(pages::kRedetectTimer, kFirstRedetectMs);
      if (tray_ == nullptr && !noTrayNoticeShown_) {
        noTrayNoticeShown_ = true;
        // Said once, without holding anything up.
        auto* box = new QMessageBox(QMessageBox::Information, QString::fromUtf8(kTitle),
                                    QStringLiteral("No system tray is available: the window stays "
                                                   "in the taskbar, and its close button "
                                                   "minimises it."),
                                    QMessageBox::Ok, this);
        box->setStyleSheet(DarkBoxStyle());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->show();
      }
      break;
    case pages::kRedetectTimer:
      ++redetections_;
      bridge_.runJob([this, list] {
        list->redetect();
        // No mouse: say why where a mouse's node could not be opened, and
        // offer the recovery of a controller an interrupted upgrade left in
        // its loader.
        std::vector<std::string> problems;
        bool stranded = false;
        if (lib_->deviceCount() == 0) {
          problems = lib_->discoveryProblems();
          stranded = !isp::findStrandedLoaders(backend_).empty();
        }
        postToUi(this, [this, problems, stranded] {
          showDiscoveryProblems(problems);
          pages::ShowRecoveryPanel(skin_, stranded);
        });
      });
      break;
    case pages::kListRefreshTimer:
      bridge_.runJob([list] { list->refreshDeviceList(); });
      break;
    case kTrayMenuTimer:
      showTrayMenu();
      break;
    case kEditBoxTimer:
      if (editBox_->isVisible()) {
        editBox_->selectAll();
        editBox_->setFocus();
      }
      break;
    case kBalloonTimer:
      activateWindow();
      if (tray_ != nullptr) {
        tray_->showMessage(QString::fromUtf8(kTitle), QStringLiteral(" "),
                           QSystemTrayIcon::Information, kBalloonShownMs);
      }
      break;
    default:
      OnSettingsTimer(*context_, id);
      break;
  }
}

void CVexmoDriverDlg::showDiscoveryProblems(const std::vector<std::string>& problems) {
  std::string text = texts_.deviceNotFound();
  for (const std::string& problem : problems) text += "\n" + problem;
  skin_.SetText(pages::names::Str(pages::names::kDeviceNotFound), text);
}

// ------------------------------------------------------------------ the toolkit's host

void CVexmoDriverDlg::Dispatch(int commandId, skin::_SKIN_ELEMENT* element,
                               skin::_SKIN_ELEMENT* other, skin::SkinEvent event) {
  DispatchCommand(*context_, commandId, element, other, event);
}

void CVexmoDriverDlg::Invalidate(const QRect& area) {
  update(area);
}

bool CVexmoDriverDlg::IsForeground() const {
  return isActiveWindow();
}

void CVexmoDriverDlg::SetCursorMode(skin::CursorMode mode) {
  // While a command job blocks the pages the cursor says so.
  if (skin_.interactionEnabled == 0) {
    setCursor(Qt::BusyCursor);
    return;
  }
  switch (mode) {
    case skin::kCursorInteractive:
      setCursor(SkinCursor(203));
      break;
    case skin::kCursorDragging:
      setCursor(SkinCursor(202));
      break;
    default:
      unsetCursor();
      break;
  }
}

void CVexmoDriverDlg::WakeAnimation() {
  if (animation_ == nullptr) {
    animation_ = new QTimer(this);
    animation_->setTimerType(Qt::PreciseTimer);
    connect(animation_, &QTimer::timeout, this, [this] {
      skin_.AnimationTick();
      // Asleep again once nothing moves: no wake-ups while idle.
      if (!skin_.NeedsAnimation()) animation_->stop();
    });
  }
  if (!animation_->isActive()) animation_->start(kAnimationStepMs);
}

void CVexmoDriverDlg::ShowEditBox(const skin::EditBoxRequest& request) {
  editBox_->setGeometry(request.area);
  editBox_->setFont(request.font);
  editBox_->setMaxLength(request.maxChars);
  editBox_->setValidator(
      request.numbersOnly
          ? new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), editBox_)
          : nullptr);
  editBox_->setText(QString::fromStdString(request.text));
  editBox_->show();
  editBox_->setFocus();
  editBox_->selectAll();
}

void CVexmoDriverDlg::HideEditBox() {
  editBox_->hide();
  update();
}

bool CVexmoDriverDlg::EditBoxVisible() const {
  return editBox_->isVisible();
}

QRect CVexmoDriverDlg::EditBoxArea() const {
  return editBox_->geometry();
}

std::string CVexmoDriverDlg::EditBoxText() const {
  return editBox_->text().toStdString();
}

bool CVexmoDriverDlg::eventFilter(QObject* watched, QEvent* event) {
  // Enter and Escape in the edit box end the edit through the toolkit.
  if (watched == editBox_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
      skin_.PointerInput(0, 3, ToolkitKey(key, true));
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ------------------------------------------------------------------ painting and input

void CVexmoDriverDlg::paintEvent(QPaintEvent* event) {
  QPainter screen(this);
  const std::optional<QRect> editBox =
      editBox_->isVisible() ? std::optional<QRect>(editBox_->geometry()) : std::nullopt;
  if (painter_.Paint(screen, event->rect(), editBox)) ++framesPainted_;
}

void CVexmoDriverDlg::showEvent(QShowEvent* event) {
  // The other pages' pictures, for their first visit; a window kept in the tray
  // holds none of them.
  painter_.PrefetchBackgrounds();
  QWidget::showEvent(event);
}

void CVexmoDriverDlg::pointerButtons(QMouseEvent* event) {
  pointer_ = event->position().toPoint();
  // While a capture waits for an action, the pointer belongs to it.
  const auto mode = painter_.overlay.recordingMode;
  if (mode != skin::RecordingMode::Off && mode != skin::RecordingMode::Recording) {
    buttons_ = SkinButtons(event->buttons());
    return;
  }
  const int state = SkinButtons(event->buttons());
  const int changed = state ^ buttons_;
  buttons_ = state;
  skin_.PointerInput(changed, 1, state);
}

void CVexmoDriverDlg::mousePressEvent(QMouseEvent* event) {
  recordOwnButton(event, true);
  const QPoint at = event->position().toPoint();
  // The top strip moves the window wherever no element sits; the window system
  // does the move.
  if (event->button() == Qt::LeftButton && at.y() < kDragStripHeight &&
      skin_.HitTest(at.x(), at.y()) == nullptr && windowHandle() != nullptr &&
      windowHandle()->startSystemMove()) {
    return;
  }
  pointerButtons(event);
}

void CVexmoDriverDlg::mouseReleaseEvent(QMouseEvent* event) {
  recordOwnButton(event, false);
  pointerButtons(event);
  // A left release ends any drag: its spotlight goes.
  if (event->button() == Qt::LeftButton && painter_.overlay.dragHint != skin::DragHint::None) {
    painter_.overlay.dragHint = skin::DragHint::None;
    update();
  }
}

void CVexmoDriverDlg::mouseDoubleClickEvent(QMouseEvent* event) {
  // The toolkit counts the second press of a double click as a press.
  pointerButtons(event);
}

void CVexmoDriverDlg::mouseMoveEvent(QMouseEvent* event) {
  pointer_ = event->position().toPoint();
  skin_.PointerInput(0, 1, buttons_);
}

void CVexmoDriverDlg::wheelEvent(QWheelEvent* event) {
  pointer_ = event->position().toPoint();
  if (recording() && !desktopInput_->available()) {
    macro::MouseInput wheel;
    wheel.buttonFlags = macro::kWheel;
    wheel.wheelDelta = static_cast<std::int16_t>(event->angleDelta().y());
    macroPage_->input().onMouse(wheel);
  }
  const int steps = -event->angleDelta().y() / 120;
  if (steps != 0) skin_.PointerInput(steps, 2, buttons_);
}

void CVexmoDriverDlg::keyReleaseEvent(QKeyEvent* event) {
  recordOwnKey(event, false);
}

void CVexmoDriverDlg::keyPressEvent(QKeyEvent* event) {
  // While recording, keys are the recording's, not the pages'.
  if (recording()) {
    recordOwnKey(event, true);
    return;
  }
  // Keys reach the pages only while this window is active (a key event of Qt
  // is never one typed into another program).
  if (const int key = ToolkitKey(event->key(), EditBoxVisible()); key != 0) {
    skin_.PointerInput(0, 3, key);
  }
}

void CVexmoDriverDlg::setInteraction(bool enabled) {
  skin_.interactionEnabled = enabled ? 1 : 0;
  if (enabled) {
    unsetCursor();
    skin_.PointerInput(0, 1, buttons_);  // the cursor of what is under it
  } else {
    setCursor(Qt::BusyCursor);
  }
  update();
}

// ------------------------------------------------------------------ device notices

void CVexmoDriverDlg::onNotification(const device::Notification& notification) {
  if (!ending_) session_->onNotification(notification);
}

void CVexmoDriverDlg::onInterfaceNotice(const hid::Event& event) {
  if (ending_ || upgradeBusy_) return;
  // With no mouse listed, an interface coming or going may be a controller in
  // its loader, which has one interface, not a mouse's four: look again.
  if (skin_.currentPage == pages::kPageNoDevice) {
    armTimer(pages::kRedetectTimer, static_cast<int>(device::kRedetectAfterArrival.count()));
  }
  device::DeviceListModel* list = deviceList_.get();
  bridge_.runJob([list, event] { list->interfaceNotice(event); });
}

// ------------------------------------------------------------------ snapshots

bool CVexmoDriverDlg::saveSnapshot(std::string_view operation) {
  if (options_.snapshotFolder.empty()) return true;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const std::optional<settings::Snapshot> snapshot = session_->takeSnapshot(
      std::string(operation), std::chrono::duration_cast<std::chrono::seconds>(now).count());
  std::string error = "the memory could not be read";
  if (snapshot && settings::SnapshotStore(options_.snapshotFolder).save(*snapshot, &error)) {
    return true;
  }
  // Nothing is changed on a mouse whose state could not be kept first.
  bridge_.message("Cannot save a snapshot of the mouse before changing it: " + error, kTitle);
  return false;
}

// ------------------------------------------------------------------ the desktop's input

void CVexmoDriverDlg::setUpDesktopInput() {
  desktopInput_ = platform::createDesktopInput(platform::DesktopSession::fromEnvironment());
  // Without it recordings take the window's own events, and the prompt says so.
  painter_.overlay.desktopInputAvailable = desktopInput_->available();
  if (!desktopInput_->available()) return;
  desktopNotifier_ =
      new QSocketNotifier(desktopInput_->fileDescriptor(), QSocketNotifier::Read, this);
  connect(desktopNotifier_, &QSocketNotifier::activated, this,
          [this] { desktopInput_->processPending(*this); });
  // Events the connection read already do not make the descriptor readable.
  desktopInput_->processPending(*this);
}

bool CVexmoDriverDlg::recording() const {
  return painter_.overlay.recordingMode != skin::RecordingMode::Off;
}

void CVexmoDriverDlg::onKey(const macro::KeyInput& key) {
  if (recording()) macroPage_->input().onKey(key);
}

void CVexmoDriverDlg::onConsumerKey(const macro::ConsumerKeyInput& key) {
  if (recording()) macroPage_->input().onConsumerKey(key);
}

void CVexmoDriverDlg::onMouse(const macro::MouseInput& mouse) {
  constexpr std::pair<std::uint16_t, int> kDown[] = {{macro::kLeftDown, 1},
                                                     {macro::kRightDown, 2},
                                                     {macro::kMiddleDown, 4},
                                                     {macro::kButton5Down, 8},
                                                     {macro::kButton4Down, 16}};
  for (const auto& [flag, bit] : kDown) {
    if ((mouse.buttonFlags & flag) != 0) desktopButtons_ |= bit;
    // The up flag of each button is the next bit.
    if ((mouse.buttonFlags & (flag << 1)) != 0) desktopButtons_ &= ~bit;
  }
  // A left release anywhere on the desktop ends a drag: its spotlight goes.
  if ((mouse.buttonFlags & macro::kLeftUp) != 0 &&
      painter_.overlay.dragHint != skin::DragHint::None) {
    painter_.overlay.dragHint = skin::DragHint::None;
    update();
  }
  if (recording()) macroPage_->input().onMouse(mouse);
}

void CVexmoDriverDlg::recordOwnKey(QKeyEvent* event, bool down) {
  if (!recording() || desktopInput_->available() || event->isAutoRepeat()) return;
  const int code = static_cast<int>(event->nativeScanCode());
  if (const auto key = platform::keyInputForX11Keycode(code, down)) {
    macroPage_->input().onKey(*key);
  } else if (const std::uint16_t usage = platform::consumerUsageForX11Keycode(code); usage != 0) {
    macroPage_->input().onConsumerKey({usage, down});
  }
}

void CVexmoDriverDlg::recordOwnButton(QMouseEvent* event, bool down) {
  if (!recording() || desktopInput_->available()) return;
  std::uint16_t flag = 0;
  switch (event->button()) {
    case Qt::LeftButton:
      flag = macro::kLeftDown;
      break;
    case Qt::RightButton:
      flag = macro::kRightDown;
      break;
    case Qt::MiddleButton:
      flag = macro::kMiddleDown;
      break;
    case Qt::BackButton:
      flag = macro::kButton4Down;
      break;
    case Qt::ForwardButton:
      flag = macro::kButton5Down;
      break;
    default:
      return;
  }
  macroPage_->input().onMouse({static_cast<std::uint16_t>(down ? flag : flag << 1), 0});
}

// ------------------------------------------------------------------ firmware upgrade

UserPrompts& CVexmoDriverDlg::uiPrompts() {
  return options_.prompts != nullptr ? *options_.prompts : prompts_;
}

void CVexmoDriverDlg::setUpgradeBusy(bool busy) {
  upgradeBusy_ = busy;
  deviceList_->setUpgradeRunning(busy);
  if (exitAction_ != nullptr) exitAction_->setEnabled(!busy);
}

void CVexmoDriverDlg::startUpgrade(const std::string& devicePath) {
  const upgrade::UpgradeTexts texts = UpgradeTextsOf(language_);
  std::optional<std::vector<std::uint8_t>> image =
      upgrade::chooseFirmwareImage(uiPrompts(), texts.caption);
  if (!image) return;

  std::optional<std::uint16_t> vendorId;
  for (const hid::InterfaceInfo& info : backend_.enumerate()) {
    if (info.path == devicePath) vendorId = info.vendorId;
  }
  if (!vendorId) {
    uiPrompts().message(isp::kUpgradeErrorText, texts.caption);
    return;
  }
  runUpgradeDialog(texts, std::move(*image), isp::UpgradeTarget{*vendorId}, false);
}

void CVexmoDriverDlg::startRecovery() {
  hid::Backend* backend = &backend_;
  bridge_.runCommand([this, backend] {
    const std::size_t loaders = isp::findStrandedLoaders(*backend).size();
    postToUi(this, [this, loaders] { recoverStranded(loaders); });
  });
}

void CVexmoDriverDlg::recoverStranded(std::size_t loaders) {
  if (loaders == 0) {
    // Gone since the panel was shown: the next re-detection says what is there.
    armTimer(pages::kRedetectTimer, kFirstRedetectMs);
    return;
  }
  const upgrade::UpgradeTexts texts = UpgradeTextsOf(language_);
  // With several there is no telling which controller the image is for.
  if (loaders > 1) {
    uiPrompts().message(language_.text("recovery_str3"), texts.caption);
    return;
  }
  std::optional<std::vector<std::uint8_t>> image =
      upgrade::chooseFirmwareImage(uiPrompts(), texts.caption);
  if (!image) return;
  runUpgradeDialog(texts, std::move(*image), isp::loaderTarget(), true);
}

void CVexmoDriverDlg::runUpgradeDialog(const upgrade::UpgradeTexts& texts,
                                       std::vector<std::uint8_t> image, isp::UpgradeTarget target,
                                       bool recovery) {
  upgrade::UpgradeHooks hooks;
  hooks.runOnDeviceWorker = [this](std::function<void()> job) { queue_.post(std::move(job)); };
  hooks.workerPrompts = &bridge_;
  hooks.setUpgradeBusy = [this](bool busy) { setUpgradeBusy(busy); };
  hooks.afterDialog = [this] {
    // The mouse comes back as a new device: its panels go until re-detection.
    context_->state.devices.clear();
    pages::ShowDevicePanels(skin_, {}, -1);
    pages::ShowRecoveryPanel(skin_, false);
    setInteraction(true);
    armTimer(pages::kRedetectTimer, kRedetectAfterUpgradeMs);
  };
  hid::Backend* backend = &backend_;
  Pacer* waits = options_.upgradePacer;
  const isp::UpgradeResult result = upgrade::RunUpgradeDialog(
      this, texts, hooks,
      [backend, target, recovery, waits, image = std::move(image)](isp::UpgradeObserver& observer) {
        // Checked again right before anything is sent: the user may have
        // plugged another stranded controller in while choosing the file.
        if (recovery && isp::findStrandedLoaders(*backend).size() != 1) {
          return isp::UpgradeResult{isp::UpgradeOutcome::Refused, isp::IspStatus::kNoDevice};
        }
        PrecisePacer precise;
        Pacer& pacer = waits != nullptr ? *waits : precise;
        isp::IspProgrammer programmer(*backend, pacer);
        return isp::runUpgrade(programmer, image, target, pacer, observer);
      });
  // The user asked for this recovery: one that did not end with the mouse
  // back says why (an image for another loader, say).
  if (recovery && result.outcome != isp::UpgradeOutcome::Finished) {
    uiPrompts().message(i18n::formatText(language_.text("recovery_str4"),
                                         std::string(isp::describe(result.status))),
                        texts.caption);
  }
}

}  // namespace vexmo::app
