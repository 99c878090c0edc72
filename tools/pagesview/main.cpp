// vexmo-pagesview OUTDIR: renders every page of the window for a mouse of each of the
// four families, connected to an emulated mouse through the real pages, dispatcher and
// settings session: OUTDIR/<family>-<page>.png for the pages that differ by family
// (device list, buttons, DPI), OUTDIR/<page>.png for the control panel and the macro
// page (the same for every family), and OUTDIR/no-device.png without a mouse, with
// OUTDIR/recovery.png when a controller waits in its programming loader instead.
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <string>

#include "pages/pages.h"
#include "window_rig.h"

namespace {

struct Family {
  const char* key;
  int code;
};

struct PageShot {
  const char* name;
  int page;
};

bool Save(const QImage& image, const std::string& path) {
  if (image.save(QString::fromStdString(path))) return true;
  std::fprintf(stderr, "vexmo-pagesview: cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vexmo-pagesview OUTDIR\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const std::string out = argv[1];
  bool ok = true;

  {
    vexmo::rig::WindowRig empty({});
    ok = Save(empty.frame(), out + "/no-device.png") && ok;
    vexmo::pages::ShowRecoveryPanel(empty.skin, true);
    ok = Save(empty.frame(), out + "/recovery.png") && ok;
  }

  constexpr Family kFamilies[] = {{"rv9", 0}, {"za6", 1}, {"ra19", 7}, {"rv10", 8}};
  constexpr PageShot kFamilyPages[] = {{"device-list", 3}, {"buttons", 0}, {"dpi", 2}};
  constexpr PageShot kCommonPages[] = {{"control-panel", 5}, {"macros", 1}};
  for (const Family& family : kFamilies) {
    vexmo::emu::MouseConfig config;
    config.family = family.code;
    config.firmware = 60;
    config.deviceId = 0x2A17;
    vexmo::rig::WindowRig rig({config});
    rig.refreshDeviceList();
    rig.activate("device 0");
    rig.advance(300);
    // A label selected, so the page shows its highlighted icon and overlay.
    rig.activate("zz_button 2");
    for (const PageShot& shot : kFamilyPages) {
      vexmo::app::RequestPage(*rig.context, shot.page);
      ok = Save(rig.frame(), out + "/" + family.key + "-" + shot.name + ".png") && ok;
    }
    if (family.code != 8) continue;
    for (const PageShot& shot : kCommonPages) {
      vexmo::app::RequestPage(*rig.context, shot.page);
      ok = Save(rig.frame(), out + "/" + shot.name + ".png") && ok;
    }
  }
  return ok ? 0 : 1;
}
