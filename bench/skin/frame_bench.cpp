// Composing one full 1005 x 710 frame of a busy page offscreen: background copy, more
// than 150 elements, three lists of 64 rows, eleven callout labels with connector
// lines, a tooltip, the drag spotlight and the progress box.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "skinview/skin_demo.h"

namespace {

using vexmo::skin::_SKIN_MANAGER;
using vexmo::skin::WindowPainter;

// state.range(0): 1 with the spotlight and the progress box, 0 with the elements only.
void BM_ComposeBusyFrame(benchmark::State& state) {
  _SKIN_MANAGER skin;
  WindowPainter window(skin);
  vexmo::skin::demo::PrepareImages(skin, window);
  vexmo::skin::demo::BuildBusyPage(skin);
  vexmo::skin::demo::SetSpotlights(skin, window);
  const bool overlays = state.range(0) != 0;
  window.overlay.dragHint =
      overlays ? vexmo::skin::DragHint::Function : vexmo::skin::DragHint::None;
  window.overlay.progressVisible = overlays;
  window.overlay.progress = 0.456;
  window.SetPaintingEnabled(true);
  window.ComposeFrame(false);  // first frame builds the cached page backgrounds
  for (auto _ : state) {
    const QImage& frame = window.ComposeFrame(false);
    benchmark::DoNotOptimize(frame.constBits());
  }
  state.counters["elements"] = static_cast<double>(skin.ElementCount());
}
BENCHMARK(BM_ComposeBusyFrame)
    ->Arg(1)
    ->Arg(0)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(15);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
