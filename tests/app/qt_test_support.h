// Test support for code that needs Qt's event loop.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <memory>

namespace vexmo::test {

// One QCoreApplication for the whole test program (register once per program
// with ::testing::AddGlobalTestEnvironment).
class QtCoreEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { app_ = std::make_unique<QCoreApplication>(argc_, argv_); }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[8] = "test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QCoreApplication> app_;
};

// One application of type App (QGuiApplication, QApplication) for the whole
// test program, on Qt's offscreen platform, ended before the statics go.
template <class App>
class OffscreenEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app_ = std::make_unique<App>(argc_, argv_);
  }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[8] = "test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<App> app_;
};

// Handles events and polls until `done()` holds or a generous bound passes;
// the bound only keeps a broken test from hanging.
template <typename Predicate>
bool eventually(Predicate done, int boundMs = 30000) {
  const QDeadlineTimer deadline(boundMs);
  for (;;) {
    QCoreApplication::processEvents();
    if (done()) return true;
    if (deadline.hasExpired()) return false;
    QThread::msleep(10);
  }
}

}  // namespace vexmo::test
