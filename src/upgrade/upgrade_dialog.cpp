#include "upgrade/upgrade_dialog.h"

#include <QCloseEvent>
#include <QFont>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>
#include <atomic>
#include <memory>

#include "common/hand_over.h"
#include "isp/firmware_image.h"

namespace vexmo::upgrade {

namespace {

// The dialog's template is 216 x 82 dialog units; at its 10-point face a
// unit is 1.5 pixels wide and about 1.62 high.
constexpr int kWidth = 324;
constexpr int kHeight = 133;

// The skinned window's colours: graphite with the orange accent.
constexpr const char* kStyle =
    "QDialog { background: #25272b; border: 1px solid #3a3d42; }"
    "QLabel { color: #e8e8e8; }"
    "QProgressBar { background: #1a1b1e; border: 1px solid #4a4d52; border-radius: 2px; }"
    "QProgressBar::chunk { background: #e06a00; }";

}  // namespace

MyUPGRADE::MyUPGRADE(QWidget* parent, const UpgradeTexts& texts)
    : QDialog(parent), text_(new QLabel(this)), progress_(new QProgressBar(this)) {
  setWindowTitle(QString::fromStdString(texts.caption));
  // Modal to the main window only: the tray icon still opens its menu, where
  // "Exit" is disabled while the upgrade runs.
  setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
  setFixedSize(kWidth, kHeight);
  setStyleSheet(kStyle);
  QFont font(QStringLiteral("Verdana"));
  font.setPointSize(10);
  setFont(font);
  text_->setText(QString::fromStdString(texts.upgrading));
  text_->setWordWrap(true);
  text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  progress_->setTextVisible(false);
  progress_->setFixedHeight(14);
  progress_->setRange(0, 2000);
  progress_->setValue(0);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 11, 10, 12);
  layout->addWidget(text_, 1);
  layout->addWidget(progress_);
}

void MyUPGRADE::setProgressRange(int maximum) {
  progress_->setRange(0, maximum);
}

void MyUPGRADE::setProgress(int value) {
  progress_->setValue(value);
}

void MyUPGRADE::finish() {
  allowClose_ = true;
  accept();
}

void MyUPGRADE::done(int result) {
  // Enter and Escape reach here as accept and reject.
  if (allowClose_) QDialog::done(result);
}

void MyUPGRADE::closeEvent(QCloseEvent* event) {
  if (allowClose_) {
    QDialog::closeEvent(event);
  } else {
    event->ignore();
  }
}

namespace {

// Runs `f` on the dialog's thread (queued), from any thread; dropped when the
// dialog is gone by then.
template <class F>
void PostToDialog(const QPointer<MyUPGRADE>& dialog, F f) {
  queueHandedOver(
      [&dialog](auto call) {
        QMetaObject::invokeMethod(dialog.data(), std::move(call), Qt::QueuedConnection);
      },
      [dialog, f = std::move(f)] {
        if (dialog) f(*dialog);
      });
}

// Hands the flow's progress to the dialog, only when it changes.
class DialogProgress final : public isp::UpgradeObserver {
 public:
  explicit DialogProgress(QPointer<MyUPGRADE> dialog) : dialog_(std::move(dialog)) {}
  void programmingStarted() override {
    PostToDialog(dialog_, [](MyUPGRADE& d) {
      d.setProgressRange(100);
      d.setProgress(0);
    });
  }
  void progressed(int percent) override {
    if (percent == last_) return;
    last_ = percent;
    PostToDialog(dialog_, [percent](MyUPGRADE& d) { d.setProgress(percent); });
  }

 private:
  QPointer<MyUPGRADE> dialog_;
  int last_ = -1;
};

}  // namespace

isp::UpgradeResult RunUpgradeDialog(QWidget* parent, const UpgradeTexts& texts, UpgradeHooks& hooks,
                                    std::function<isp::UpgradeResult(isp::UpgradeObserver&)> flow) {
  if (hooks.setUpgradeBusy) hooks.setUpgradeBusy(true);
  MyUPGRADE dialog(parent, texts);
  auto result = std::make_shared<isp::UpgradeResult>();
  QPointer<MyUPGRADE> guarded(&dialog);
  hooks.runOnDeviceWorker([guarded, result, flow = std::move(flow), &hooks, texts] {
    DialogProgress progress(guarded);
    *result = flow(progress);
    if (hooks.workerPrompts != nullptr) {
      if (result->outcome == isp::UpgradeOutcome::Finished) {
        hooks.workerPrompts->message(texts.finished);
      } else if (result->outcome == isp::UpgradeOutcome::Failed) {
        hooks.workerPrompts->message(isp::kUpgradeErrorText);
      }
    }
    PostToDialog(guarded, [](MyUPGRADE& d) { d.finish(); });
  });
  dialog.exec();
  if (hooks.afterDialog) hooks.afterDialog();
  if (hooks.setUpgradeBusy) hooks.setUpgradeBusy(false);
  return *result;
}

std::optional<std::vector<std::uint8_t>> chooseFirmwareImage(UserPrompts& prompts,
                                                             const std::string& caption) {
  const auto file = prompts.chooseFileToOpen(FileKind::Firmware);
  if (!file) return std::nullopt;
  std::string error;
  std::vector<std::uint8_t> image = isp::loadFirmwareFile(file->string(), &error);
  if (image.empty()) {
    prompts.message(error, caption);
    return std::nullopt;
  }
  if (const std::string refusal = isp::imageRefusal(image); !refusal.empty()) {
    prompts.message(file->filename().string() + ": " + refusal, caption);
    return std::nullopt;
  }
  return image;
}

}  // namespace vexmo::upgrade
