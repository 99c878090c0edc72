// The interface thread's longest stall while the device worker backs up a
// mouse (real pauses, in-process emulated mouse) and the user meanwhile drags
// the DPI slider and switches profiles: the window's own road through the
// bridge and the device queue, without the pages. A 1 ms timer on the
// interface thread measures how late the event loop runs; the figure to beat
// is one frame, 16 ms.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/window_bridge.h"
#include "device/gmlib.h"
#include "device/pacer.h"
#include "emulator/emulator_backend.h"
#include "settings/settings_session.h"

namespace {

using namespace vexmo;

class BackupTarget final : public UserPrompts {
 public:
  explicit BackupTarget(std::filesystem::path file) : file_(std::move(file)) {}
  std::optional<std::filesystem::path> chooseFileToSave(FileKind, const std::string&) override {
    return file_;
  }
  std::optional<std::filesystem::path> chooseFileToOpen(FileKind) override { return file_; }
  bool ask(std::string_view, std::string_view, Question) override { return true; }
  void message(std::string_view text, std::string_view) override {
    std::fprintf(stderr, "message: %.*s\n", static_cast<int>(text.size()), text.data());
  }

 private:
  std::filesystem::path file_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  emu::EmulatorBackend backend;
  emu::MouseConfig config;
  config.memorySize = 0x4000;
  auto mouse = emu::EmulatedMouse::create(config);
  mouse->setTracing(false);
  backend.addMouse(mouse);
  PrecisePacer pacer;
  device::gmlib lib(backend, pacer);

  app::DeviceQueue queue;
  app::WindowBridge bridge(queue);
  settings::SharedSettings shared;
  settings::Progress progress(&bridge);
  settings::SettingsSession session(lib, shared, bridge, progress);
  const auto file = std::filesystem::temp_directory_path() / "vexmo-stall-bench.mbf";
  BackupTarget prompts(file);

  bool interaction = true;
  QTimer dpiX, commit;
  dpiX.setSingleShot(true);
  commit.setSingleShot(true);
  QObject::connect(&dpiX, &QTimer::timeout, [&] {
    const int level = shared.cache().dpiIndex;
    bridge.runJob([&session, level] { session.writeDpiXWorker(level); });
  });
  QObject::connect(&commit, &QTimer::timeout,
                   [&] { bridge.runJob([&session] { session.commitWorker(); }); });
  app::WindowBridge::Targets targets;
  targets.prompts = &prompts;
  targets.setInteraction = [&](bool on) { interaction = on; };
  targets.armTimer = [&](int id, int ms) {
    if (id == settings::kCommitTimer) commit.start(ms);
  };
  bridge.setTargets(std::move(targets));

  session.selectMouse(mouse->vendorPath(), config.memorySize, "rv10");
  bridge.runCommand([&] { session.connect(); });
  while (!interaction || queue.onWorker()) QCoreApplication::processEvents();
  queue.waitIdle();
  QCoreApplication::processEvents();

  // The measurement: the backup as a command job, the user at the slider
  // every 16 ms and on the profile buttons every 250 ms.
  std::vector<qint64> gaps;
  QElapsedTimer clock;
  clock.start();
  qint64 last = 0;
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    if (last != 0) gaps.push_back(now - last);
    last = now;
  });
  int moves = 0;
  QTimer slider;
  QObject::connect(&slider, &QTimer::timeout, [&] {
    ++moves;
    shared.update([&](settings::SettingsCache& c) {
      c.dpiX[static_cast<std::size_t>(c.dpiIndex)] = 10 + moves % 20;
    });
    dpiX.start(200);
  });
  QTimer profiles;
  QObject::connect(&profiles, &QTimer::timeout, [&] {
    const int profile = moves % 5;
    bridge.runJob([&session, profile] { session.chooseProfile(profile); });
  });
  bool done = false;
  bridge.runCommand([&] {
    session.backupSettings(bridge);
    bridge.runJob([&] {
      pacer.pauseMs(2500);  // the last deferred write and its commit
    });
  });
  probe.start(1);
  slider.start(16);
  profiles.start(250);
  QTimer finish;
  QObject::connect(&finish, &QTimer::timeout, [&] {
    if (interaction) done = true;
  });
  finish.start(50);
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  slider.stop();
  profiles.stop();
  queue.waitIdle();
  probe.stop();
  bridge.close();
  queue.shutdown();
  std::filesystem::remove(file);

  std::sort(gaps.begin(), gaps.end());
  const auto ms = [](qint64 ns) { return static_cast<double>(ns) / 1e6; };
  std::printf("ui stall during backup + slider + profiles: %zu ticks, %d slider moves\n",
              gaps.size(), moves);
  std::printf("  longest gap between 1 ms ticks: %.2f ms (target < 16 ms)\n", ms(gaps.back()));
  std::printf("  99th percentile: %.2f ms, median %.2f ms\n", ms(gaps[gaps.size() * 99 / 100]),
              ms(gaps[gaps.size() / 2]));
  return 0;
}
