// vexmo-artgen SKIN_DIR ICON_DIR CONTACT_SHEET: draws every skin picture offscreen and
// writes it as SKIN_DIR/<id>.png with the resource list SKIN_DIR/skin.qrc, the
// application icon in the hicolor sizes and as SVG under ICON_DIR, and one contact
// sheet. The same input gives the same bytes: no time stamps or text chunks are written.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <cstdio>

#include "art.h"
#include "common/version.h"

namespace {

bool WritePng(const QImage& image, const QString& path) {
  QImageWriter writer(path, "png");
  writer.setQuality(0);  // quality 0 = the strongest deflate level
  if (!writer.write(image.convertToFormat(QImage::Format_ARGB32))) {
    std::fprintf(stderr, "vexmo-artgen: cannot write %s: %s\n", qPrintable(path),
                 qPrintable(writer.errorString()));
    return false;
  }
  return true;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "vexmo-artgen: cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr std::string_view kUsage =
      "usage: vexmo-artgen SKIN_DIR ICON_DIR CONTACT_SHEET.png\n"
      "  draws the skin pictures, the application icons and the contact sheet\n";
  if (const auto status =
          vexmo::checkToolArguments({argv + 1, argv + argc}, "vexmo-artgen", kUsage, 3)) {
    return *status;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString skinDir = QString::fromLocal8Bit(argv[1]);
  const QString iconDir = QString::fromLocal8Bit(argv[2]);
  const QString sheetPath = QString::fromLocal8Bit(argv[3]);

  const std::vector<vexmo::artgen::Artwork> art = vexmo::artgen::BuildCatalog();
  bool ok = QDir().mkpath(skinDir);
  QByteArray qrc = "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/skin\">\n";
  for (const vexmo::artgen::Artwork& a : art) {
    const QString name = QString::number(a.id) + ".png";
    ok = WritePng(a.image, skinDir + "/" + name) && ok;
    qrc += "  <file>" + name.toLatin1() + "</file>\n";
  }
  qrc += "</qresource>\n</RCC>\n";
  ok = WriteFile(skinDir + "/skin.qrc", qrc) && ok;

  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QString dir = QString("%1/hicolor/%2x%2/apps").arg(iconDir).arg(size);
    ok = QDir().mkpath(dir) && ok;
    ok = WritePng(vexmo::artgen::AppIcon(size), dir + "/vexmo.png") && ok;
  }
  const QString scalable = iconDir + "/hicolor/scalable/apps";
  ok = QDir().mkpath(scalable) && ok;
  ok = WriteFile(scalable + "/vexmo.svg", vexmo::artgen::AppIconSvg()) && ok;

  ok = WritePng(vexmo::artgen::ContactSheet(art), sheetPath) && ok;
  std::printf("vexmo-artgen: %zu pictures\n", art.size());
  return ok ? 0 : 1;
}
