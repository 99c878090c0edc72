// A whole programming run against the emulated loader with the precise
// pacer: wall time from StartProgramming until Finished(), against the sum of
// the waits the run asks for (the 204 ms start, the 14 ms entry, the command
// sleeps, 100 erase steps of 34 ms, 2558 blocks of 4 ms and the closing
// 504 ms). The ratio is the figure that matters; target: at most 1.05.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "device/pacer.h"
#include "emulator/emulator_backend.h"
#include "emulator/isp/isp_loader.h"
#include "emulator/isp/synthetic_firmware.h"
#include "isp/isp_programmer.h"

namespace {

using namespace vexmo;

// Waits precisely and adds up what was asked for.
class SummingPacer final : public Pacer {
 public:
  void pause(std::chrono::microseconds duration) override {
    asked_ += duration.count();
    precise_.pause(duration);
  }
  double askedMs() const { return static_cast<double>(asked_.load()) / 1000.0; }

 private:
  PrecisePacer precise_;
  std::atomic<long long> asked_{0};
};

void BM_WholeProgrammingRun(benchmark::State& state) {
  const auto image = emu::buildSyntheticFirmware();
  for (auto _ : state) {
    state.PauseTiming();
    auto loader = std::make_shared<emu::IspLoader>();
    emu::EmulatorBackend backend;
    backend.plug(loader);
    SummingPacer pacer;
    isp::IspProgrammer programmer(backend, pacer);
    programmer.SetChipName("SN8F2288");
    programmer.SetVendorId(loader->info().vendorId);
    programmer.SetProductId(loader->info().productId);
    programmer.LoadFirmware(image);
    programmer.SetPassword("58204736");
    state.ResumeTiming();

    const auto start = std::chrono::steady_clock::now();
    if (programmer.StartProgramming() != 0) {
      state.SkipWithError("the run did not start");
      break;
    }
    // Poll the way the upgrade flow does, once a millisecond.
    while (!programmer.Finished()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::chrono::duration<double, std::milli> wall = std::chrono::steady_clock::now() - start;

    if (programmer.Status() != isp::IspStatus::kOk) {
      state.SkipWithError("the run failed");
      break;
    }
    state.counters["wall_ms"] = wall.count();
    state.counters["waits_ms"] = pacer.askedMs();
    state.counters["ratio"] = wall.count() / pacer.askedMs();
  }
}
BENCHMARK(BM_WholeProgrammingRun)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
