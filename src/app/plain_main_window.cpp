/*
 * Sets up the plain window's size and its close handling. restore() chains three single-shot
 * timers 100 ms apart, each scheduled only after the previous step ran. closeEvent accepts the
 * close before handing it to the onClose callback.
 */
#include "app/plain_main_window.h"

#include <QCloseEvent>
#include <QTimer>

namespace vexmo::app {
namespace {
constexpr int kRestoreStepMs = 100;
}

PlainMainWindow::PlainMainWindow(std::function<void()> onClose)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), onClose_(std::move(onClose)) {
  setWindowTitle(QStringLiteral("Vexmo"));
  setFixedSize(kWidth, kHeight);
}

void PlainMainWindow::restore() {
  QTimer::singleShot(kRestoreStepMs, this, [this] {
    showNormal();
    QTimer::singleShot(kRestoreStepMs, this, [this] {
      activateWindow();
      QTimer::singleShot(kRestoreStepMs, this, [this] { raise(); });
    });
  });
}

void PlainMainWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  onClose_();
}

}  // namespace vexmo::app
