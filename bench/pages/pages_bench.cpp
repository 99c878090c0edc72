// The window's pages with a connected emulated mouse, no window:
// - a click on a tab until the page is painted: the dispatcher's page switch, then
//   the composition of the frame and the copy of the invalid area (the whole window)
//   to a screen-sized image, as the paint handler does;
// - connecting a 16 KB mouse from its device panel with the real pacer: the wall
//   time divided by the pauses the protocol mandates for the same traffic (what a
//   recording pacer adds up), as `vexmoctl show` reports it.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <chrono>

#include "window_rig.h"

namespace {

using namespace vexmo;

emu::MouseConfig Mouse16K() {
  emu::MouseConfig config;
  config.memorySize = 0x4000;
  return config;
}

void BM_TabClickToPaintedPage(benchmark::State& state) {
  rig::WindowRig rig({Mouse16K()});
  rig.refreshDeviceList();
  rig.activate("device 0");
  QImage screen(skin::WindowPainter::kWidth, skin::WindowPainter::kHeight,
                QImage::Format_ARGB32_Premultiplied);
  const char* tabs[] = {"tab button", "tab dpi", "tab macro", "tab list"};
  int next = 0;
  for (auto _ : state) {
    rig.host.invalid = QRect();
    rig.activate(tabs[next++ % 4]);
    QPainter painter(&screen);
    rig.painter.Paint(painter, rig.host.invalid, std::nullopt);
  }
}
BENCHMARK(BM_TabClickToPaintedPage)->Unit(benchmark::kMillisecond);

void BM_ConnectOverMandatedPauses(benchmark::State& state) {
  double mandated = 0;
  {
    rig::WindowRig recorded({Mouse16K()});
    recorded.refreshDeviceList();
    recorded.pacer.clear();
    recorded.activate("device 0");
    mandated = std::chrono::duration<double>(recorded.pacer.total()).count();
  }
  PrecisePacer precise;
  double wall = 0;
  for (auto _ : state) {
    state.PauseTiming();
    rig::WindowRig rig({Mouse16K()}, &precise);
    rig.refreshDeviceList();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    rig.activate("device 0");
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(wall);
  }
  state.counters["mandated_s"] = mandated;
  state.counters["wall_s"] = wall;
  state.counters["ratio"] = wall / mandated;
}
BENCHMARK(BM_ConnectOverMandatedPauses)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
