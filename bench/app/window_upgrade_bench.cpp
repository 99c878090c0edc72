// A whole firmware upgrade in the main window against the emulated loader:
// the window on Qt's offscreen platform with its real device worker, bridge,
// MyUPGRADE and timers, every wait slept precisely. Two roads: the offer (a
// family-8 mouse with old firmware is chosen on the device list, the offer is
// accepted, the mice are discovered again, the image is chosen) and the
// recovery of a controller left in its loader (the button of page 99).
//
// Wall time runs from the click to the dialog closed, polled by a 1 ms timer
// on the interface thread. The mandated waits are the pauses the upgrade asks
// for, other than the flow's 1 ms polls, which run while the library waits:
// the library's 14584 ms and the flow's closing 1000 ms. Target: a ratio of
// at most 1.05.
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "app/vexmo_driver_dlg.h"
#include "device/pacer.h"
#include "emulator/emulated_mouse.h"
#include "emulator/emulator_backend.h"
#include "emulator/isp/mouse_with_loader.h"
#include "emulator/isp/synthetic_firmware.h"
#include "pages/element_names.h"

namespace {

using namespace vexmo;

// Sleeps every pause precisely; adds up the polls and the rest apart.
class SummingPacer final : public Pacer {
 public:
  void pause(std::chrono::microseconds duration) override {
    if (duration == std::chrono::milliseconds(1)) {
      ++polls_;
    } else {
      mandatedUs_ += duration.count();
    }
    precise_.pause(duration);
  }
  double mandatedMs() const { return static_cast<double>(mandatedUs_.load()) / 1000.0; }
  long polls() const { return polls_.load(); }

 private:
  PrecisePacer precise_;
  std::atomic<long long> mandatedUs_{0};
  std::atomic<long> polls_{0};
};

// Answers yes, picks the image, and keeps the last message.
class Answers final : public UserPrompts {
 public:
  explicit Answers(std::filesystem::path image) : image_(std::move(image)) {}
  std::optional<std::filesystem::path> chooseFileToSave(FileKind, const std::string&) override {
    return {};
  }
  std::optional<std::filesystem::path> chooseFileToOpen(FileKind) override { return image_; }
  bool ask(std::string_view, std::string_view, Question) override { return true; }
  void message(std::string_view text, std::string_view) override { last = text; }
  std::string last;

 private:
  std::filesystem::path image_;
};

bool waitFor(const std::function<bool()>& done, int boundMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > boundMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

struct Road {
  const char* name;
  bool stranded;                  // the recovery; otherwise the offer
  std::string_view clickElement;  // what the user clicks
};

// One upgrade along `road`; false when it did not end with "Upgrade finish.".
bool measure(const Road& road, const std::filesystem::path& folder,
             const std::filesystem::path& image) {
  emu::EmulatorBackend backend;
  emu::MouseConfig config;
  config.family = 8;
  config.firmware = road.stranded ? 60 : 50;
  if (road.stranded) config.isp = emu::IspController::kSn8f2288Stranded;
  auto mouse = emu::EmulatedMouse::create(config);
  mouse->setTracing(false);
  emu::addMouseWithLoader(backend, mouse);

  Answers answers(image);
  SummingPacer pacer;
  app::WindowOptions options;
  options.paths.dataFolder = options.paths.userFolder = folder;
  options.prompts = &answers;
  options.upgradePacer = &pacer;
  app::CVexmoDriverDlg window(backend, std::move(options));

  const std::string target(road.clickElement);
  const auto clickable = [&] {
    const skin::_SKIN_ELEMENT* e = window.skin().FindElement(target);
    return e != nullptr && e->visible == 1 && window.isVisible();
  };
  if (!waitFor(clickable, 10000)) {
    std::fprintf(stderr, "%s: %s never shown\n", road.name, target.c_str());
    return false;
  }
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMessageBox*>(w) != nullptr) w->close();
  }
  window.activateWindow();
  waitFor([&] { return window.isActiveWindow(); }, 5000);

  // The dialog's end, seen within a millisecond.
  QElapsedTimer clock;
  qint64 shownAt = -1;
  qint64 closedAt = -1;
  QTimer watch;
  watch.setTimerType(Qt::PreciseTimer);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (shownAt < 0 && window.upgradeBusy()) shownAt = clock.nsecsElapsed();
    if (shownAt >= 0 && closedAt < 0 && !window.upgradeBusy()) closedAt = clock.nsecsElapsed();
  });
  watch.start(1);

  const skin::_SKIN_ELEMENT* e = window.skin().FindElement(target);
  const QPoint centre(e->x + e->width / 2, e->y + e->height / 2);
  QTest::mouseMove(&window, centre);
  clock.start();
  QTest::mouseClick(&window, Qt::LeftButton, {}, centre);
  if (!waitFor([&] { return closedAt >= 0; }, 120000)) {
    std::fprintf(stderr, "%s: the upgrade did not end\n", road.name);
    return false;
  }
  watch.stop();
  if (answers.last != "Upgrade finish.") {
    std::fprintf(stderr, "%s: ended with \"%s\"\n", road.name, answers.last.c_str());
    return false;
  }
  const double wallMs = static_cast<double>(closedAt) / 1e6;
  const double dialogMs = static_cast<double>(closedAt - shownAt) / 1e6;
  const double mandatedMs = pacer.mandatedMs();
  std::printf(
      "%-9s click to dialog closed %9.1f ms, dialog shown %9.1f ms, mandated waits %9.1f ms, "
      "polls %ld, ratio %.4f (dialog only %.4f)\n",
      road.name, wallMs, dialogMs, mandatedMs, pacer.polls(), wallMs / mandatedMs,
      dialogMs / mandatedMs);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "vexmo-upgrade-bench";
  std::filesystem::create_directories(folder);
  const std::filesystem::path image = folder / "firmware.bin";
  {
    const auto bytes = emu::buildSyntheticFirmware();
    std::ofstream out(image, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  constexpr Road kRoads[] = {
      {"offer", false, "device 0"},
      {"recovery", true, pages::names::kRecover},
  };
  bool ok = true;
  for (const Road& road : kRoads) ok = measure(road, folder, image) && ok;
  std::filesystem::remove_all(folder);
  return ok ? 0 : 1;
}
