// The transport with the real pacer against the in-process emulated mouse:
// the wall time of 1,000 memory reads divided by the pauses the handshake
// prescribes for the same traffic (what a recording pacer adds up). The
// ratio shows what the sleeps overshoot and what the exchanges themselves
// cost; 1.05 is the ceiling.
#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "device/commands.h"
#include "device/gmlib.h"
#include "device/pacer.h"
#include "emulator/emulator_backend.h"

namespace {

using namespace vexmo;
constexpr int kReads = 1000;

// Reads `kReads` times, walking through the memory 7 bytes at a time.
void readMany(device::gmlib& lib, const std::string& path) {
  for (int i = 0; i < kReads; ++i) {
    device::Report reply{};
    if (!device::readMemory(lib, path, static_cast<std::uint32_t>(7 * i), reply)) {
      throw std::runtime_error("read failed");
    }
  }
}

void BM_ReadMemoryOverMandatedPauses(benchmark::State& state) {
  emu::EmulatorBackend backend;
  auto mouse = emu::EmulatedMouse::create({});
  mouse->setTracing(false);
  backend.addMouse(mouse);
  const std::string path = mouse->vendorPath();

  RecordingPacer recorder;
  {
    device::gmlib lib(backend, recorder, false);
    readMany(lib, path);
  }
  const double mandated = std::chrono::duration<double>(recorder.total()).count();

  PrecisePacer precise;
  device::gmlib lib(backend, precise, false);
  double ratio = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    readMany(lib, path);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ratio = wall / mandated;
    state.SetIterationTime(wall);
  }
  state.counters["mandated_s"] = mandated;
  state.counters["ratio"] = ratio;
}
BENCHMARK(BM_ReadMemoryOverMandatedPauses)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The same pauses without any traffic: what the pacer alone overshoots on
// this machine, to tell it apart from the cost of the exchanges.
void BM_MandatedPausesAlone(benchmark::State& state) {
  RecordingPacer recorder;
  {
    emu::EmulatorBackend backend;
    auto mouse = emu::EmulatedMouse::create({});
    backend.addMouse(mouse);
    device::gmlib lib(backend, recorder, false);
    readMany(lib, mouse->vendorPath());
  }
  const auto pauses = recorder.pauses();
  const double mandated = std::chrono::duration<double>(recorder.total()).count();
  PrecisePacer precise;
  double ratio = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (const auto pause : pauses) precise.pause(pause);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ratio = wall / mandated;
    state.SetIterationTime(wall);
  }
  state.counters["ratio"] = ratio;
}
BENCHMARK(BM_MandatedPausesAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
