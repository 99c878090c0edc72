// What the snapshot before an overwriting operation costs on a 32 KB mouse:
// the whole memory read with the real pauses against the in-process emulated
// mouse (7 bytes an exchange), then the file written to the state folder.
// The read is what the operation waits for; the file is noise beside it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "device/device_list.h"
#include "device/gmlib.h"
#include "device/pacer.h"
#include "emulator/emulator_backend.h"
#include "settings/settings_session.h"
#include "settings/snapshot.h"

namespace {

using namespace vexmo;

void BM_SnapshotOf32KbMouse(benchmark::State& state) {
  emu::EmulatorBackend backend;
  emu::MouseConfig config;
  config.memorySize = 0x8000;
  auto mouse = emu::EmulatedMouse::create(config);
  mouse->setTracing(false);
  backend.addMouse(mouse);
  PrecisePacer pacer;
  device::gmlib lib(backend, pacer);
  settings::SharedSettings shared;
  settings::SettingsView view;
  settings::Progress progress;
  settings::SettingsSession session(lib, shared, view, progress);
  const auto entry = lib.devices().at(0);
  session.selectMouse(entry.path, entry.memorySize, device::familyImageKey(entry.family));
  session.connect();

  const auto folder = std::filesystem::temp_directory_path() / "vexmo-snapshot-bench";
  settings::SnapshotStore store(folder);
  double readSeconds = 0;
  double saveSeconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const auto snapshot = session.takeSnapshot("bench", 0);
    const auto read = std::chrono::steady_clock::now();
    if (!snapshot || snapshot->image.size() != 0x8000) throw std::runtime_error("no snapshot");
    std::string error;
    if (!store.save(*snapshot, &error)) throw std::runtime_error(error);
    const auto saved = std::chrono::steady_clock::now();
    readSeconds = std::chrono::duration<double>(read - start).count();
    saveSeconds = std::chrono::duration<double>(saved - read).count();
    state.SetIterationTime(readSeconds + saveSeconds);
  }
  std::filesystem::remove_all(folder);
  state.counters["read_s"] = readSeconds;
  state.counters["save_ms"] = saveSeconds * 1000;
}
BENCHMARK(BM_SnapshotOf32KbMouse)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
