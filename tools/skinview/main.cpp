// vexmo-skinview OUT.png: renders, offscreen, four frames of the skinned window side by
// side: every element kind in its states; a busy page under the drag spotlight with a
// tooltip; the recording prompt; the progress box.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <functional>

#include "common/version.h"
#include "skinview/skin_demo.h"

namespace {

using vexmo::skin::_SKIN_MANAGER;
using vexmo::skin::WindowPainter;
namespace demo = vexmo::skin::demo;

// Each frame gets its own manager and painter, so elements from one build never appear in another.
// Images are prepared before the builder runs and spotlights are set after it. copy() returns an
// image that owns its pixels after skin and window are destroyed at return.
QImage Frame(const std::function<void(_SKIN_MANAGER&, WindowPainter&)>& build) {
  _SKIN_MANAGER skin;
  WindowPainter window(skin);
  demo::PrepareImages(skin, window);
  build(skin, window);
  demo::SetSpotlights(skin, window);
  window.SetPaintingEnabled(true);
  return window.ComposeFrame(false).copy();
}

}  // namespace

int main(int argc, char** argv) {
  constexpr std::string_view kUsage =
      "usage: vexmo-skinview OUT.png\n"
      "  draws a gallery of the skin toolkit into a PNG\n";
  if (const auto status =
          vexmo::checkToolArguments({argv + 1, argv + argc}, "vexmo-skinview", kUsage, 1)) {
    return *status;
  }
  // This must happen before QGuiApplication is constructed. A platform already chosen in the
  // environment is kept; otherwise the offscreen one lets the tool render without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);

  const QImage frames[] = {
      Frame([](_SKIN_MANAGER& skin, WindowPainter&) { demo::BuildGallery(skin); }),
      Frame([](_SKIN_MANAGER& skin, WindowPainter& window) {
        demo::BuildBusyPage(skin);
        window.overlay.dragHint = vexmo::skin::DragHint::Function;
      }),
      Frame([](_SKIN_MANAGER& skin, WindowPainter& window) {
        demo::BuildBusyPage(skin);
        // Clears the tooltip tick count that BuildBusyPage sets to 200.
        skin.tooltipTicks = 0;
        window.overlay.recordingMode = vexmo::skin::RecordingMode::Recording;
        window.overlay.hotKeyName = "Scroll Lock";
      }),
      Frame([](_SKIN_MANAGER& skin, WindowPainter& window) {
        demo::BuildBusyPage(skin);
        skin.tooltipTicks = 0;
        window.overlay.progressVisible = true;
        window.overlay.progress = 0.456;
      }),
  };
  constexpr int kGap = 10;
  // A 2x2 sheet: frame i goes to column i % 2 and row i / 2, so frame 3 sits at (kWidth + 10,
  // kHeight + 10). The white fill shows through the 10-pixel gaps.
  QImage sheet(2 * WindowPainter::kWidth + kGap, 2 * WindowPainter::kHeight + kGap,
               QImage::Format_ARGB32_Premultiplied);
  sheet.fill(Qt::white);
  {
    // The painter is scoped so it is destroyed before the sheet is saved.
    QPainter p(&sheet);
    for (int i = 0; i < 4; ++i) {
      p.drawImage(QPoint((i % 2) * (WindowPainter::kWidth + kGap),
                         (i / 2) * (WindowPainter::kHeight + kGap)),
                  frames[i]);
    }
  }
  if (!sheet.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
